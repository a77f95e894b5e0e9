#pragma once

#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <memory>
#include <optional>

class QTcpSocket;
class ServerCore;
class Store;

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
    void Adopt(qintptr descriptor, bool full, quint64 id);

  signals:
    // The connection `id` is gone, whether or not it ever got going.
    void Closed(quint64 id);

  private:
    void AwaitTls(QTcpSocket* socket, bool full, quint64 id);
    void Serve(QTcpSocket* socket, bool full, quint64 id);

    ServerCore& core_;
    std::optional<QSslConfiguration> tls_;
    std::unique_ptr<Store> store_;
};
