#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "linkor/server/ClientSocket.h"
#include "linkor/server/ConnectionActivity.h"
#include "linkor/server/IdleWatch.h"
#include "linkor/server/Reply.h"
#include "linkor/server/RequestReader.h"
#include "linkor/server/Session.h"
#include "linkor/server/WireRequest.h"

class ServerCore;

// One client's connection: reads its requests one at a time, hands each to
// its procedure and writes the reply. It reads nothing more while a reply is
// pending or the client is slow to take its replies, so one client's bytes
// never pile up in the server. A silent client is closed after the idle
// time, one that has not sent its handshake after the handshake time, and
// one that trickles a request slower than a sane rate as soon as it falls
// behind.
class Connection : public QObject, private ClientSocket::Listener {
    Q_OBJECT
  public:
    // Takes over the socket. `full`: the server (or this client address) has
    // no room; the handshake is answered "(connection lost)". `activity`
    // is kept up to date as requests come and replies go; `idle` closes the
    // connection when it has been silent too long.
    Connection(ClientSocket* socket, ServerCore& core, bool full, ActivityPtr activity,
               IdleWatch& idle, QObject* parent);
    ~Connection() override;

    // Serves what the client has sent so far, and on from there. Closed()
    // may be emitted at once (the client may have gone already): connect
    // it first.
    void Start();

    Session& State() { return session_; }

    // The answer to the request in progress.
    void Send(const Reply& reply);
    // Closes the connection at once (the server makes room for another).
    void Close();

  signals:
    void Closed();

  private:
    void SocketReadable() override;
    void SocketWritten(qint64 bytes) override;
    void SocketGone() override;
    void ProcessPending();
    bool ReadOnce();
    bool MayRead() const;
    bool MayParse() const;
    void UpdateReading();
    void WatchRequestProgress();
    void CheckRequestProgress();
    void Handle(const WireRequest& request);
    void HandleCommand(const WireRequest& request);
    void Write(const QByteArray& bytes);
    void SendAndClose(const Reply& reply);

    ClientSocket* socket_;
    ServerCore& core_;
    bool full_;
    ActivityPtr activity_;
    IdleWatch& idle_;
    IdleWatch::Place idlePlace_;
    RequestReader reader_;
    QTimer handshake_;
    QTimer requestProgress_;
    QElapsedTimer requestStarted_;
    bool watchingProgress_ = false;  // requestProgress_ runs or its check is due
    Session session_;
    qint64 held_ = 0;     // reply bytes written to the socket, not yet sent
    qint64 counted_ = 0;  // the part of them in the core's count of held replies
    bool busy_ = false;
    bool processing_ = false;
    bool closeAfterReply_ = false;
    bool closed_ = false;
};
