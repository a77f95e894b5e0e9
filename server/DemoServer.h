#pragma once

#include <QObject>
#include <QTcpServer>

#include "server/HostPort.h"

class ServerCore;

// The listener: one Connection per client, all on this thread.
class DemoServer : public QObject {
    Q_OBJECT
  public:
    explicit DemoServer(ServerCore& core, QObject* parent = nullptr);

    bool Listen(const HostPort& address, QString& error);
    // "ADDR:PORT" as it listens, the port picked when 0 was asked for.
    QString ListeningAddress() const;
    int ConnectionCount() const { return connections_; }

  private:
    void OnNewConnection();

    ServerCore& core_;
    QTcpServer server_;
    int connections_ = 0;
};
