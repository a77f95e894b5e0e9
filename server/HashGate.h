#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "linkor/server/Responder.h"

// Bounds the slow hashing that client addresses may cause. At most as many
// attempts hash at once as the hashing pool has threads, each address
// only a few of them; the others wait in one bounded queue, and a freed place
// goes to the waiting address with the fewest recent failures (its
// standing), then the one that hashes least just now, then the one served
// longest ago. So addresses take turns, and a flood of wrong codes from many
// addresses queues behind itself: a sign-on from an address without failures
// waits only for the next place to come free.
class HashGate {
  public:
    static constexpr int RunningPerAddress = 2;
    static constexpr int WaitingPerAddress = 4;
    static constexpr int DefaultMaxWaiting = 256;

    // `capacity`: attempts hashing at once, 0 for one per thread of the
    // hashing pool; `maxWaiting`: attempts waiting in all.
    explicit HashGate(int capacity = 0, int maxWaiting = DefaultMaxWaiting);

    // Held for as long as an attempt's hashing runs; the last copy gone
    // gives the address's place to its next waiting attempt.
    class Ticket {
      public:
        Ticket(HashGate* gate, QString address) : gate_(gate), address_(std::move(address)) {}
        ~Ticket();
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;

      private:
        HashGate* gate_;
        QString address_;
    };
    using TicketPtr = std::shared_ptr<Ticket>;
    using Start = std::function<void(const TicketPtr&)>;
    // The failures counted against an address lately; fewer go first.
    using Standing = std::function<int(const QString& address)>;

    // Set before the first Enter; without it every address stands alike.
    void SetStanding(Standing standing) { standing_ = std::move(standing); }

    // Runs `start` with a ticket now, or later on the calling thread when
    // the address's turn comes; false (and `start` is dropped) when the
    // address already has as many attempts waiting as it may, or the queue
    // is full.
    bool Enter(const QString& address, Start start);

    // Runs `work` on the thread pool and then `then(result)` on the
    // connection's thread, unless the connection has gone meanwhile. The
    // ticket is held until the work has finished, whether or not the
    // connection is still there.
    template <typename Work, typename Then>
    void Run(const TicketPtr& ticket, const Responder& responder, Work work, Then then);

    // The threads that waiting attempts belong to are ending: no one is
    // started any more.
    void Stop() { stopped_ = true; }

  private:
    void Leave(const QString& address);

    struct Waiting {
        Start start;
        QObject* anchor = nullptr;  // lives as long as the thread the attempt runs on
        quint64 queued = 0;         // when it joined the queue, in the gate's own count
        int standing = 0;
    };
    struct Address {
        int running = 0;
        quint64 lastStarted = 0;  // in the gate's own count; 0: not since it came
        std::deque<Waiting> waiting;
    };
    // The address whose attempt goes next; end() when none may.
    QHash<QString, Address>::iterator NextInTurn();

    const int capacity_;
    const int maxWaiting_;
    Standing standing_;
    QMutex mutex_;
    QHash<QString, Address> addresses_;
    int running_ = 0;
    int waiting_ = 0;
    quint64 count_ = 0;
    std::atomic<bool> stopped_ = false;
};

template <typename Work, typename Then>
void HashGate::Run(const TicketPtr& ticket, const Responder& responder, Work work, Then then) {
    RunOffThread(
        responder, [ticket, work = std::move(work)]() mutable { return work(); }, std::move(then));
}
