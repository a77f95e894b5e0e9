#include "linkor/server/HashGate.h"

#include <QTimer>

HashGate::Ticket::~Ticket() {
    if (HashGate* gate = gate_.data()) {
        gate->Leave(address_);
    }
}

bool HashGate::Enter(const QString& address, Start start) {
    Address& entry = addresses_[address];
    if (entry.running < RunningPerAddress) {
        ++entry.running;
        start(std::make_shared<Ticket>(this, address));
        return true;
    }
    if (static_cast<int>(entry.waiting.size()) >= WaitingPerAddress) {
        return false;
    }
    entry.waiting.push_back(std::move(start));
    return true;
}

void HashGate::Leave(const QString& address) {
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
    // The place passes straight to the next attempt; it starts from the
    // event loop, not from inside whatever dropped the last ticket.
    Start next = std::move(it->waiting.front());
    it->waiting.pop_front();
    QTimer::singleShot(0, this, [this, address, next = std::move(next)] {
        next(std::make_shared<Ticket>(this, address));
    });
}
