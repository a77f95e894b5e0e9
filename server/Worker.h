#pragma once

#include <QHash>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "linkor/server/ConnectionActivity.h"

class ClientSocket;
class DescriptorWatch;
class IdleWatch;
class ReplyFlush;
class ServerCore;
class Store;
class TlsClientSocket;
struct ssl_ctx_st;

// One thread's share of the connections: it lives on a thread of its own
// with its own event loop and its own connection to the database, so the
// connections of different workers never wait for each other.
class Worker : public QObject {
    Q_OBJECT
  public:
    Worker(ServerCore& core, std::optional<QSslConfiguration> tls);
    ~Worker() override;

    // On the worker's thread, before any connection: opens the database.
    bool Begin(const QString& databasePath, QString& error);
    // On the worker's thread: takes over an accepted descriptor. `full`:
    // the server has no room for it; its handshake is answered so.
    void Adopt(qintptr descriptor, bool full, quint64 id, const ActivityPtr& activity);
    // On the worker's thread: closes the connection `id` if it is still here.
    void Evict(quint64 id);

  signals:
    // The connection `id` is gone, whether or not it ever got going.
    void Closed(quint64 id);

  private:
    void AwaitTls(TlsClientSocket* socket, bool full, quint64 id, const ActivityPtr& activity);
    void Serve(ClientSocket* socket, bool full, quint64 id, const ActivityPtr& activity);
    void Finished(quint64 id);

    ServerCore& core_;
    // How to close each connection of this worker, by id.
    QHash<quint64, std::function<void()>> closers_;
    std::optional<QSslConfiguration> tls_;
    // Made from tls_ on the worker's thread.
    std::shared_ptr<ssl_ctx_st> tlsContext_;
    std::unique_ptr<Store> store_;
    // Made on the worker's thread; they outlive the connections.
    std::unique_ptr<IdleWatch> idle_;
    std::unique_ptr<ReplyFlush> flush_;
    std::unique_ptr<DescriptorWatch> watch_;
};
