// The keep-alive pulse falls due one full interval after the last call ended,
// and calls never stop or start the timer to make it so.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <chrono>
#include <vector>

#include "linkor/client/KeepAliveSchedule.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int Interval = 150;  // ms

// Runs the event loop until the condition holds or five seconds pass.
template <typename Condition>
bool WaitFor(Condition condition) {
    QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return condition();
}

class KeepAliveScheduleTest : public testing::Test {
  protected:
    std::vector<Clock::time_point> pulses;
    KeepAliveSchedule schedule{[this] { pulses.push_back(Clock::now()); }};
};

TEST_F(KeepAliveScheduleTest, PulsesOneIntervalAfterTheStartAndAfterEachOther) {
    schedule.SetInterval(Interval);
    EXPECT_FALSE(schedule.IsActive());
    const Clock::time_point started = Clock::now();
    schedule.Start();
    EXPECT_TRUE(schedule.IsActive());
    ASSERT_TRUE(WaitFor([&] { return pulses.size() == 2; }));
    EXPECT_GE(pulses[0] - started, milliseconds(Interval));
    EXPECT_GE(pulses[1] - pulses[0], milliseconds(Interval));
    EXPECT_TRUE(schedule.IsActive());
}

// A call in the middle of the interval moves the pulse to one interval after
// the call ended, as a timer paused for the call would.
TEST_F(KeepAliveScheduleTest, ACallPutsThePulseOffUntilOneIntervalAfterItEnded) {
    schedule.SetInterval(Interval);
    schedule.Start();
    Clock::time_point callEnded;
    bool called = false;
    QTimer::singleShot(Interval / 2, [&] {
        {
            const KeepAliveSchedule::CallInProgress call(schedule);
            EXPECT_TRUE(schedule.IsActive()) << "a call leaves the schedule running";
            callEnded = Clock::now();  // the schedule notes the end a moment later
        }
        called = true;
    });
    ASSERT_TRUE(WaitFor([&] { return !pulses.empty(); }));
    ASSERT_TRUE(called);
    EXPECT_GE(pulses[0] - callEnded, milliseconds(Interval));
}

// A call that lets events through while it waits is not interrupted by a
// pulse; the pulse follows one interval after it.
TEST_F(KeepAliveScheduleTest, NoPulseDuringACall) {
    schedule.SetInterval(Interval);
    schedule.Start();
    Clock::time_point callEnded;
    {
        const KeepAliveSchedule::CallInProgress call(schedule);
        QDeadlineTimer pastTheInterval(Interval * 3);
        while (!pastTheInterval.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        EXPECT_TRUE(pulses.empty());
        callEnded = Clock::now();  // the schedule notes the end a moment later
    }
    ASSERT_TRUE(WaitFor([&] { return !pulses.empty(); }));
    EXPECT_GE(pulses[0] - callEnded, milliseconds(Interval));
}

TEST_F(KeepAliveScheduleTest, StoppedSchedulesSendNothing) {
    schedule.SetInterval(Interval);
    schedule.Start();
    schedule.Stop();
    EXPECT_FALSE(schedule.IsActive());
    bool waited = false;
    QTimer::singleShot(Interval * 3, [&] { waited = true; });
    ASSERT_TRUE(WaitFor([&] { return waited; }));
    EXPECT_TRUE(pulses.empty());

    // A pulse that loses the connection stops the schedule; it is not armed again.
    KeepAliveSchedule* self = nullptr;
    KeepAliveSchedule losing([&] {
        pulses.push_back(Clock::now());
        self->Stop();
    });
    self = &losing;
    losing.SetInterval(Interval / 3);
    losing.Start();
    ASSERT_TRUE(WaitFor([&] { return !pulses.empty(); }));
    waited = false;
    QTimer::singleShot(Interval * 2, [&] { waited = true; });
    ASSERT_TRUE(WaitFor([&] { return waited; }));
    EXPECT_EQ(pulses.size(), 1u);
    EXPECT_FALSE(losing.IsActive());
}

}  // namespace
