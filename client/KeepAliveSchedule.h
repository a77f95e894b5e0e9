#pragma once

#include "linkor/base/Export.h"

#include <QTimer>
#include <chrono>
#include <functional>

// When the keep-alive pulse is due: one full interval after the last call
// ended. Calls only note when they start and end; the timer, firing before a
// pulse is due, waits out the rest of the interval. So no call stops or
// starts a timer, and the pulses come when a timer paused for every call
// would have sent them.
class LINKOR_EXPORT KeepAliveSchedule {
  public:
    explicit KeepAliveSchedule(std::function<void()> pulse);

    int Interval() const { return interval_; }
    // A running schedule starts its interval again from now.
    void SetInterval(int milliseconds);
    bool IsActive() const { return active_; }
    // Runs the schedule: the next pulse one interval from now.
    void Start();
    void Stop();

    // Marks the time of a call, from its start to its end.
    class CallInProgress {
      public:
        explicit CallInProgress(KeepAliveSchedule& schedule);
        ~CallInProgress();
        CallInProgress(const CallInProgress&) = delete;
        CallInProgress& operator=(const CallInProgress&) = delete;

      private:
        KeepAliveSchedule& schedule_;
    };

  private:
    using Clock = std::chrono::steady_clock;

    void Fired();
    void Arm(Clock::duration wait);

    std::function<void()> pulse_;
    QTimer timer_;
    int interval_;
    bool active_ = false;
    int callsInProgress_ = 0;
    Clock::time_point lastActivity_ = Clock::now();
};
