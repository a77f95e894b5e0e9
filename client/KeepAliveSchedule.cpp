#include "linkor/client/KeepAliveSchedule.h"

#include <algorithm>

namespace {

constexpr int InitialInterval = 81000;  // ms

}  // namespace

KeepAliveSchedule::KeepAliveSchedule(std::function<void()> pulse)
    : pulse_(std::move(pulse)), interval_(InitialInterval) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Fired(); });
}

void KeepAliveSchedule::SetInterval(int milliseconds) {
    interval_ = milliseconds;
    if (active_) {
        Arm(std::chrono::milliseconds(interval_));
    }
}

void KeepAliveSchedule::Start() {
    active_ = true;
    lastActivity_ = Clock::now();
    Arm(std::chrono::milliseconds(interval_));
}

void KeepAliveSchedule::Stop() {
    active_ = false;
    timer_.stop();
}

void KeepAliveSchedule::Arm(Clock::duration wait) {
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    timer_.start(static_cast<int>(std::clamp<long long>(milliseconds, 1, interval_)));
}

void KeepAliveSchedule::Fired() {
    if (!active_) {
        return;
    }
    const std::chrono::milliseconds interval(interval_);
    if (callsInProgress_ > 0) {
        // A call that lets events through while it waits: it counts as
        // activity until it ends.
        Arm(interval);
        return;
    }
    const Clock::duration left = lastActivity_ + interval - Clock::now();
    if (left > Clock::duration::zero()) {
        Arm(left);
        return;
    }
    const Clock::time_point pulsed = Clock::now();
    pulse_();
    // The pulse is activity too, so a timer that fires a little early (coarse
    // timers may) is armed again for the rest of the interval.
    lastActivity_ = std::max(lastActivity_, pulsed);
    // The pulse is a call: it ended just now, and it stopped the schedule if
    // it lost the connection.
    if (active_ && !timer_.isActive()) {
        Arm(interval);
    }
}

KeepAliveSchedule::CallInProgress::CallInProgress(KeepAliveSchedule& schedule)
    : schedule_(schedule) {
    ++schedule_.callsInProgress_;
}

KeepAliveSchedule::CallInProgress::~CallInProgress() {
    --schedule_.callsInProgress_;
    schedule_.lastActivity_ = Clock::now();
}
