#pragma once

#include <QHash>
#include <QObject>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimer>
#include <memory>

#include "linkor/server/HostPort.h"

class ServerCore;

// The listener: one Connection per client, all on this thread. Each client
// address may hold only a share of the connections, and when the process
// runs out of descriptors the listener pauses instead of spinning.
class DemoServer : public QObject {
    Q_OBJECT
  public:
    explicit DemoServer(ServerCore& core, QObject* parent = nullptr);

    // Every connection speaks TLS from its first byte; call before Listen.
    void UseTls(const QSslConfiguration& configuration);
    bool Listen(const HostPort& address, QString& error);
    // "ADDR:PORT" as it listens, the port picked when 0 was asked for.
    QString ListeningAddress() const;
    int ConnectionCount() const { return connections_; }

  private:
    void ConnectListener(bool tls);
    void OnNewConnection();
    void OnAcceptError(QAbstractSocket::SocketError error);
    void OnConnectionClosed(const QString& address, bool admitted);

    ServerCore& core_;
    std::unique_ptr<QTcpServer> server_;
    QTimer resumeAccepting_;
    int connections_ = 0;  // admitted connections, the ones the limit counts
    QHash<QString, int> perAddress_;
};
