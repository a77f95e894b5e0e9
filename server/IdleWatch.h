#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <list>

// The idle time of every connection of one worker on one timer. All idle
// times are equally long, so the watched ones stay in the order of their
// deadlines: (re)starting one moves it to the back, and the timer only ever
// waits for the front. Nothing is allocated or armed per request.
class IdleWatch : public QObject {
    Q_OBJECT
  public:
    struct Entry {
        std::function<void()> expired;
        std::chrono::steady_clock::time_point deadline;
        bool watched = false;
    };
    using Place = std::list<Entry>::iterator;

    IdleWatch(std::chrono::milliseconds idle, QObject* parent);

    // A place for one connection, not yet watched; `expired` runs when its
    // idle time passes.
    Place Add(std::function<void()> expired);
    void Remove(Place place);
    // Starts the idle time afresh, from `now` when the caller has the time.
    void Start(Place place);
    void Start(Place place, std::chrono::steady_clock::time_point now);
    void Stop(Place place);

  private:
    void Expire();
    void Arm();

    std::chrono::milliseconds idle_;
    std::list<Entry> watched_;  // by deadline, the nearest first
    std::list<Entry> resting_;
    QTimer timer_;
};
