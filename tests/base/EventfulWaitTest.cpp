// A wait on the user-interface thread keeps the program's events going and
// ends at its limit.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "linkor/base/EventfulWait.h"

namespace {

using std::chrono::milliseconds;

TEST(EventfulWait, TimersFireMeanwhileAndTheWaitEndsWhenDone) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    // The ticks can only rise if the wait lets the timer's events through. Three ticks of 5 ms
    // take about 15 ms, far below the limit.
    EXPECT_TRUE(WaitKeepingEvents([&] { return ticks >= 3; }, milliseconds(10000)));
    EXPECT_GE(ticks, 3);
}

TEST(EventfulWait, AConditionThatNeverHoldsEndsAtTheLimit) {
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(WaitKeepingEvents([] { return false; }, milliseconds(100)));
    EXPECT_GE(elapsed.elapsed(), 100);
    // A loose upper bound, so that a slow machine does not fail the test.
    EXPECT_LT(elapsed.elapsed(), 10000);
}

TEST(EventfulWait, AConditionThatHoldsAlreadyDoesNotWait) {
    int looks = 0;
    // With a limit of zero, success requires the condition to be looked at before the time is.
    EXPECT_TRUE(WaitKeepingEvents(
        [&] {
            ++looks;
            return true;
        },
        milliseconds(0)));
    EXPECT_EQ(looks, 1);
}

}  // namespace
