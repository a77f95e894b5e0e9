/*
 * Alternates between testing the condition and pausing, where the pause is a nested event loop if
 * an application object exists and a plain sleep if not.
 */
#include "linkor/base/EventfulWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>

bool WaitKeepingEvents(const std::function<bool()>& done, std::chrono::milliseconds limit,
                       std::chrono::milliseconds poll) {
    const QDeadlineTimer deadline(limit);
    const bool eventsRun = QCoreApplication::instance() != nullptr;
    // The condition is tested before the deadline, so it gets one more look after the last pause.
    while (!done()) {
        const auto left = std::chrono::milliseconds(deadline.remainingTime());
        if (deadline.hasExpired()) {
            return false;
        }
        // With 10 ms left and a poll of 25, the pause is cut to 10.
        const auto pause = std::clamp(left, std::chrono::milliseconds(1), poll);
        if (eventsRun) {
            QEventLoop loop;
            QTimer::singleShot(pause, &loop, &QEventLoop::quit);
            loop.exec();
        } else {
            QThread::msleep(static_cast<unsigned long>(pause.count()));
        }
    }
    return true;
}
