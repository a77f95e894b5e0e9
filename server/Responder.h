#pragma once

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>
#include <utility>

#include "linkor/server/Reply.h"

class Connection;
struct Session;

// How a procedure answers: now, or later from work done off the event loop.
// When the connection is gone by then, the answer is dropped.
class Responder {
  public:
    explicit Responder(Connection* connection);

    void Send(const Reply& reply) const;
    // The session of the connection, or null when the connection is gone.
    Session* LiveSession() const;
    Connection* Owner() const { return connection_.data(); }

  private:
    QPointer<Connection> connection_;
};

// Runs `work` on the thread pool (slow hashing) and then `then(result)` on
// the connection's thread, unless the connection has gone meanwhile.
template <typename Work, typename Then>
void RunOffThread(const Responder& responder, Work work, Then then);

#include "linkor/server/Connection.h"

template <typename Work, typename Then>
void RunOffThread(const Responder& responder, Work work, Then then) {
    Connection* owner = responder.Owner();
    if (owner == nullptr) {
        return;
    }
    using Result = std::invoke_result_t<Work>;
    auto* watcher = new QFutureWatcher<Result>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner,
                     [watcher, then = std::move(then)]() mutable {
                         watcher->deleteLater();
                         then(watcher->result());
                     });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}
