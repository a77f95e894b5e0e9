/*
 * Keeps entries in two lists and moves them between these by splicing, which leaves every Place
 * valid. Start puts an entry at the back of the watched list with a new deadline, Stop puts it
 * back among the resting ones, and Expire takes the due ones from the front and arms the timer for
 * the next.
 */
#include "linkor/server/IdleWatch.h"

using Clock = std::chrono::steady_clock;

IdleWatch::IdleWatch(std::chrono::milliseconds idle, QObject* parent)
    : QObject(parent), idle_(idle) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &IdleWatch::Expire);
}

IdleWatch::Place IdleWatch::Add(std::function<void()> expired) {
    resting_.push_back(Entry{std::move(expired), {}, false});
    return std::prev(resting_.end());
}

void IdleWatch::Remove(Place place) {
    (place->watched ? watched_ : resting_).erase(place);
}

void IdleWatch::Start(Place place) {
    Start(place, Clock::now());
}

void IdleWatch::Start(Place place, Clock::time_point now) {
    place->deadline = now + idle_;
    watched_.splice(watched_.end(), place->watched ? watched_ : resting_, place);
    place->watched = true;
    // A running timer is left alone even if its entry has moved back: it then fires early, finds
    // nothing due and is armed again.
    if (!timer_.isActive()) {
        Arm();
    }
}

void IdleWatch::Stop(Place place) {
    if (place->watched) {
        resting_.splice(resting_.end(), watched_, place);
        place->watched = false;
    }
}

void IdleWatch::Expire() {
    const Clock::time_point now = Clock::now();
    while (!watched_.empty() && watched_.front().deadline <= now) {
        const Place expired = watched_.begin();
        Stop(expired);
        // Closing removes the entry: the callback is copied out first.
        const std::function<void()> close = expired->expired;
        close();
    }
    Arm();
}

void IdleWatch::Arm() {
    if (watched_.empty()) {
        timer_.stop();
        return;
    }
    // Rounded up, since a wait cut to whole milliseconds would end before the deadline.
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(watched_.front().deadline - Clock::now());
    timer_.start(std::max(wait, std::chrono::milliseconds(0)));
}
