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

// Bounds the slow hashing that one client address may cause: a few of its
// attempts hash at once, a few more wait their turn, the rest are refused.
// So one address flooding the server with wrong codes cannot starve the
// sign-ons of the others, however its connections are spread over threads.
class HashGate {
  public:
    static constexpr int RunningPerAddress = 2;
    static constexpr int WaitingPerAddress = 4;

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

    // Runs `start` with a ticket now, or later on the calling thread when
    // the address's turn comes; false (and `start` is dropped) when the
    // address already has as many attempts waiting as it may.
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
    };
    struct Address {
        int running = 0;
        std::deque<Waiting> waiting;
    };
    QMutex mutex_;
    QHash<QString, Address> addresses_;
    std::atomic<bool> stopped_ = false;
};

template <typename Work, typename Then>
void HashGate::Run(const TicketPtr& ticket, const Responder& responder, Work work, Then then) {
    RunOffThread(
        responder, [ticket, work = std::move(work)]() mutable { return work(); }, std::move(then));
}
