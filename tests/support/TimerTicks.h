// Whether the thread's event loop turns while a test waits: a 1 ms timer
// fires `times` times within `limitMs`.
#pragma once

#include <QObject>
#include <QTest>
#include <QTimer>

inline bool TimerTicks(int times, int limitMs) {
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(1);
    return QTest::qWaitFor([&ticks, times] { return ticks >= times; }, limitMs);
}

// Whether one more turn of the event loop passed within `limitMs`, so that
// whatever was posted before it has been delivered.
inline bool EventLoopTurned(int limitMs) {
    bool ticked = false;
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    return QTest::qWaitFor([&ticked] { return ticked; }, limitMs);
}
