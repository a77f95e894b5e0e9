/*
 * Limits how many jobs run at once, in total and per address, and queues the rest within bounds.
 * Enter starts a job or queues it; the job holds its place through a Ticket, whose destruction
 * calls Leave, which hands the place to the next in turn.
 */
#include "linkor/server/HashGate.h"

#include <QMutexLocker>
#include <QThreadPool>
#include <tuple>

#include "linkor/server/ThreadContext.h"

HashGate::HashGate(int capacity, int maxWaiting)
    : capacity_(capacity > 0 ? capacity : qMax(1, QThreadPool::globalInstance()->maxThreadCount())),
      maxWaiting_(qMax(0, maxWaiting)) {}

HashGate::Ticket::~Ticket() {
    gate_->Leave(address_);
}

bool HashGate::Enter(const QString& address, Start start) {
    // Asked before the lock is taken, so the callback never runs under the mutex.
    const int standing = standing_ ? standing_(address) : 0;
    {
        QMutexLocker lock(&mutex_);
        Address& entry = addresses_[address];
        if (entry.running >= RunningPerAddress || running_ >= capacity_) {
            if (static_cast<int>(entry.waiting.size()) >= WaitingPerAddress ||
                waiting_ >= maxWaiting_) {
                // The lookup above may have just created this entry; it is removed so that refused
                // addresses do not pile up.
                if (entry.running == 0 && entry.waiting.empty()) {
                    addresses_.remove(address);
                }
                return false;
            }
            entry.waiting.push_back(
                {std::move(start), ThreadContext::Anchor(), ++count_, standing});
            ++waiting_;
            return true;
        }
        ++entry.running;
        ++running_;
        entry.lastStarted = ++count_;
    }
    // Called with the lock released, because a start that drops its ticket at once enters Leave,
    // which takes the same mutex.
    start(std::make_shared<Ticket>(this, address));
    return true;
}

// The caller must hold the mutex. Lower goes first, field by field: at equal standing, an address
// running 0 beats one running 1, and at equal running the one started longest ago wins.
QHash<QString, HashGate::Address>::iterator HashGate::NextInTurn() {
    auto best = addresses_.end();
    for (auto it = addresses_.begin(); it != addresses_.end(); ++it) {
        if (it->waiting.empty() || it->running >= RunningPerAddress) {
            continue;
        }
        if (best == addresses_.end()) {
            best = it;
            continue;
        }
        const auto order = [](const Address& a) {
            const Waiting& first = a.waiting.front();
            return std::tuple(first.standing, a.running, a.lastStarted, first.queued);
        };
        if (order(*it) < order(*best)) {
            best = it;
        }
    }
    return best;
}

void HashGate::Leave(const QString& address) {
    if (stopped_) {
        return;
    }
    QString nextAddress;
    Waiting next;
    {
        QMutexLocker lock(&mutex_);
        const auto it = addresses_.find(address);
        if (it == addresses_.end()) {
            return;
        }
        --running_;
        if (--it->running == 0 && it->waiting.empty()) {
            addresses_.erase(it);
        }
        const auto turn = NextInTurn();
        if (turn == addresses_.end()) {
            return;
        }
        nextAddress = turn.key();
        next = std::move(turn->waiting.front());
        turn->waiting.pop_front();
        --waiting_;
        // The place is counted for the next job under the same lock that freed it, so an Enter
        // arriving in between cannot take it.
        ++turn->running;
        ++running_;
        turn->lastStarted = ++count_;
    }
    // The place passes straight to the next attempt; it starts from the
    // event loop of its own thread, not from inside whatever dropped the
    // last ticket.
    QMetaObject::invokeMethod(
        next.anchor,
        [this, nextAddress, start = std::move(next.start)] {
            start(std::make_shared<Ticket>(this, nextAddress));
        },
        Qt::QueuedConnection);
}
