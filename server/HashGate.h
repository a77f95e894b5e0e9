#pragma once

#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "linkor/server/Responder.h"

// Bounds the slow hashing that one client address may cause: a few of its
// attempts hash at once, a few more wait their turn, the rest are refused.
// So one address flooding the server with wrong codes cannot starve the
// sign-ons of the others. Used on the server's thread only.
class HashGate : public QObject {
    Q_OBJECT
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
        QPointer<HashGate> gate_;
        QString address_;
    };
    using TicketPtr = std::shared_ptr<Ticket>;
    using Start = std::function<void(const TicketPtr&)>;

    explicit HashGate(QObject* parent = nullptr) : QObject(parent) {}

    // Runs `start` with a ticket now, or later when the address's turn
    // comes; false (and `start` is dropped) when the address already has as
    // many attempts waiting as it may.
    bool Enter(const QString& address, Start start);

    // Runs `work` on the thread pool and then `then(result)` on this thread,
    // unless the connection has gone meanwhile. The ticket is held until the
    // work has finished, whether or not the connection is still there.
    template <typename Work, typename Then>
    void Run(const TicketPtr& ticket, const Responder& responder, Work work, Then then);

  private:
    void Leave(const QString& address);

    struct Address {
        int running = 0;
        std::deque<Start> waiting;
    };
    QHash<QString, Address> addresses_;
};

template <typename Work, typename Then>
void HashGate::Run(const TicketPtr& ticket, const Responder& responder, Work work, Then then) {
    if (responder.Owner() == nullptr) {
        return;
    }
    using Result = std::invoke_result_t<Work>;
    auto* watcher = new QFutureWatcher<Result>(this);
    QObject::connect(watcher, &QFutureWatcherBase::finished, this,
                     [watcher, ticket, responder, then = std::move(then)]() mutable {
                         watcher->deleteLater();
                         if (responder.Owner() != nullptr) {
                             then(watcher->result());
                         }
                     });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}
