#pragma once

#include <QCborMap>
#include <QHash>
#include <QLocalServer>
#include <QObject>
#include <QTimer>

#include "linkor/context/ContextManagerCore.h"
#include "linkor/context/ContextWire.h"

class QLocalSocket;

// The desktop's context manager behind its local socket: one connection per
// participant, each checked to come from the same user, speaking the
// shared-context wire. A message that breaks the wire gets an error and a
// closed connection; a refused operation gets an error and the connection
// goes on. It finishes once the last participant has left (or when nobody
// joins at all for a while), and keeps nothing on disk.
class ContextManagerServer : public QObject {
    Q_OBJECT
  public:
    enum class Start { Listening, AnotherRuns, Failed };

    explicit ContextManagerServer(PasscodeTrust trust, QObject* parent = nullptr);

    // Listens at the rendezvous unless another manager answers there already;
    // the check and the listening happen under the rendezvous lock.
    Start Listen();
    const QString& Error() const { return error_; }

  signals:
    void Finished();

  private:
    struct Connection {
        ContextWire::FrameReader reader;
        ContextManagerCore::ParticipantId id = 0;
    };

    void Accept();
    void Read(QLocalSocket* socket);
    void Handle(QLocalSocket* socket, Connection& connection, const QCborMap& message);
    void Join(QLocalSocket* socket, Connection& connection, const QCborMap& message);
    void End(QLocalSocket* socket, Connection& connection, const QCborMap& message);
    void Send(QLocalSocket* socket, const QCborMap& message);
    void SendError(QLocalSocket* socket, const QString& reason);
    // Sends the reason and closes the connection.
    void Refuse(QLocalSocket* socket, const QString& reason);
    void Dropped(QLocalSocket* socket);
    void FinishWhenIdle();

    ContextManagerCore core_;
    QLocalServer server_;
    QHash<QLocalSocket*, Connection> connections_;
    QHash<ContextManagerCore::ParticipantId, QLocalSocket*> participants_;
    QTimer nobodyCame_;
    bool anyoneJoined_ = false;
    bool finished_ = false;
    QString error_;
};
