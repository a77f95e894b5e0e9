#pragma once

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include "server/Reply.h"
#include "server/RequestReader.h"
#include "server/Session.h"
#include "server/WireRequest.h"

class ServerCore;

// One client's connection: reads its requests one at a time, hands each to
// its procedure and writes the reply. It reads nothing more while a reply is
// pending or the client is slow to take its replies, so one client's bytes
// never pile up in the server; a silent client is closed after the idle time.
class Connection : public QObject {
    Q_OBJECT
  public:
    // Takes over the socket. `full`: the server has no room; the handshake
    // is answered "(connection lost)".
    Connection(QTcpSocket* socket, ServerCore& core, bool full, QObject* parent);

    Session& State() { return session_; }

    // The answer to the request in progress.
    void Send(const Reply& reply);

  signals:
    void Closed();

  private:
    void ProcessPending();
    void Handle(const WireRequest& request);
    void HandleCommand(const WireRequest& request);
    void SendAndClose(const Reply& reply);
    void Close();

    QTcpSocket* socket_;
    ServerCore& core_;
    bool full_;
    RequestReader reader_;
    WireRequest current_;
    QTimer idle_;
    Session session_;
    bool busy_ = false;
    bool processing_ = false;
    bool closeAfterReply_ = false;
    bool closed_ = false;
};
