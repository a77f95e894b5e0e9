/*
 * Turns accepted descriptors into served connections on one thread. Begin must succeed first, as
 * it makes the store, the TLS context and the watches that later calls rely on; a plain descriptor
 * goes straight to Serve, a TLS one through AwaitTls until its handshake is done. closers_ holds
 * under each id the way to end that connection at its present stage, which Evict runs; Finished
 * drops the entry and emits Closed.
 */
#include "linkor/server/Worker.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QPointer>
#include <QTimer>

#include "linkor/server/Connection.h"
#include "linkor/server/DescriptorWatch.h"
#include "linkor/server/IdleWatch.h"
#include "linkor/server/PlainClientSocket.h"
#include "linkor/server/ReplyFlush.h"
#include "linkor/server/ServerCore.h"
#include "linkor/server/ServerTlsContext.h"
#include "linkor/server/Store.h"
#include "linkor/server/ThreadContext.h"
#include "linkor/server/TlsClientSocket.h"

namespace {
// A client that has not finished its TLS handshake by then is dropped.
constexpr int TlsHandshakeLimitMs = 5000;
}  // namespace

Worker::Worker(ServerCore& core, std::optional<QSslConfiguration> tls)
    : core_(core), tls_(std::move(tls)) {}

Worker::~Worker() {
    // The connections use the store as they go: they go first.
    const QObjectList owned = children();
    // A copy is walked because each deleted child takes itself out of children(). The members the
    // connections refer to are destroyed only after this body.
    qDeleteAll(owned);
    ThreadContext::Set(nullptr, nullptr);
}

bool Worker::Begin(const QString& databasePath, QString& error) {
    store_ = std::make_unique<Store>();
    if (!store_->Open(databasePath, error)) {
        store_.reset();
        return false;
    }
    if (tls_) {
        tlsContext_ = MakeServerTlsContext(*tls_, error);
        if (!tlsContext_) {
            store_.reset();
            return false;
        }
    }
    ThreadContext::Set(store_.get(), this);
    idle_ = std::make_unique<IdleWatch>(std::chrono::milliseconds(core_.IdleTimeoutMs()), nullptr);
    flush_ = std::make_unique<ReplyFlush>();
    watch_ = std::make_unique<DescriptorWatch>();
    if (!watch_->Valid()) {
        error = QStringLiteral("The worker could not make its epoll set: %1.")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

void Worker::Adopt(qintptr descriptor, bool full, quint64 id, const ActivityPtr& activity) {
    if (!tls_) {
        Serve(new PlainClientSocket(static_cast<int>(descriptor), *flush_, *watch_, this), full, id,
              activity);
        return;
    }
    AwaitTls(new TlsClientSocket(static_cast<int>(descriptor), tlsContext_.get(), this), full, id,
             activity);
}

void Worker::Evict(quint64 id) {
    // Taken out first: closing reports the connection finished.
    const std::function<void()> close = closers_.take(id);
    // An unknown id gives an empty function, so an eviction that comes after the connection has
    // gone does nothing.
    if (close) {
        close();
    }
}

void Worker::Finished(quint64 id) {
    closers_.remove(id);
    emit Closed(id);
}

// The connection is served once its handshake is done; until then a
// failure, a close or the time limit drops it.
void Worker::AwaitTls(TlsClientSocket* tls, bool full, quint64 id, const ActivityPtr& activity) {
    // Owns the watching of the handshake: once it is stopped, nothing
    // below fires again.
    auto* handshake = new QTimer(tls);
    handshake->setSingleShot(true);
    auto drop = [this, tls, handshake, id] {
        handshake->stop();
        // Unhooked before Abort, so that a signal raised by it cannot run this a second time and
        // report the id twice.
        QObject::disconnect(tls, nullptr, handshake, nullptr);
        tls->Abort();
        // Deferred, since this can run inside a signal of tls itself.
        tls->deleteLater();
        Finished(id);
    };
    connect(handshake, &QTimer::timeout, handshake, drop);
    connect(tls, &TlsClientSocket::HandshakeFailed, handshake, drop);
    connect(tls, &TlsClientSocket::Encrypted, handshake,
            [this, tls, handshake, full, id, activity] {
                handshake->stop();
                QObject::disconnect(tls, nullptr, handshake, nullptr);
                handshake->deleteLater();
                // Serve puts its own closer under the same id, in place of `drop`.
                Serve(tls, full, id, activity);
            });
    closers_.insert(id, drop);
    handshake->start(TlsHandshakeLimitMs);
}

void Worker::Serve(ClientSocket* socket, bool full, quint64 id, const ActivityPtr& activity) {
    auto* connection = new Connection(socket, core_, full, activity, *idle_, this);
    connect(connection, &Connection::Closed, this, [this, id] { Finished(id); });
    // The QPointer turns null when the connection is deleted, so a late call does nothing. Entered
    // before Start, so that a connection which closes during it still has its entry removed.
    closers_.insert(id, [connection = QPointer<Connection>(connection)] {
        if (connection) {
            connection->Close();
        }
    });
    connection->Start();
}
