/*
 * Counts the running attempts of each address and queues the waiting ones, under one mutex.
 * Enter() starts, queues or refuses an attempt. Dropping the last copy of its ticket calls
 * Leave(), which frees the place or hands it on.
 */
#include "linkor/server/HashGate.h"

#include <QMutexLocker>

#include "linkor/server/ThreadContext.h"

HashGate::Ticket::~Ticket() {
    gate_->Leave(address_);
}

bool HashGate::Enter(const QString& address, Start start) {
    {
        QMutexLocker lock(&mutex_);
        Address& entry = addresses_[address];
        // Two run and four wait, so a seventh attempt at the same time is turned down.
        if (entry.running >= RunningPerAddress) {
            if (static_cast<int>(entry.waiting.size()) >= WaitingPerAddress) {
                return false;
            }
            entry.waiting.push_back({std::move(start), ThreadContext::Anchor()});
            return true;
        }
        ++entry.running;
    }
    // Called outside the lock, since a ticket dropped inside `start` runs Leave(), which takes the
    // same mutex.
    start(std::make_shared<Ticket>(this, address));
    return true;
}

void HashGate::Leave(const QString& address) {
    if (stopped_) {
        return;
    }
    Waiting next;
    {
        QMutexLocker lock(&mutex_);
        const auto it = addresses_.find(address);
        if (it == addresses_.end()) {
            return;
        }
        if (it->waiting.empty()) {
            if (--it->running == 0) {
                addresses_.erase(it);
            }
            return;
        }
        // `running` stays as it is, because the place is handed over, not freed.
        next = std::move(it->waiting.front());
        it->waiting.pop_front();
    }
    // The place passes straight to the next attempt; it starts from the
    // event loop of its own thread, not from inside whatever dropped the
    // last ticket.
    QMetaObject::invokeMethod(
        next.anchor,
        [this, address, start = std::move(next.start)] {
            start(std::make_shared<Ticket>(this, address));
        },
        Qt::QueuedConnection);
}
