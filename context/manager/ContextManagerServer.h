#pragma once

#include <QCborMap>
#include <QElapsedTimer>
#include <QHash>
#include <QLocalServer>
#include <QObject>
#include <QTimer>

#include "linkor/context/ContextManagerCore.h"
#include "linkor/context/ContextWire.h"
#include "linkor/context/manager/ManagerLimits.h"
#include "linkor/context/manager/PasscodeChecker.h"
#include "linkor/context/manager/PasscodeGate.h"

class QLocalSocket;

// The desktop's context manager behind its local socket: one connection per
// participant, each checked to come from the same user, speaking the
// shared-context wire. A message that breaks the wire gets an error and a
// closed connection; a refused operation gets an error and the connection
// goes on. Connections that have not joined are few and short-lived, a
// change that is not ended in time is abandoned, and passcodes are checked
// off this thread, slowed after failures. It finishes once the last
// participant has left (or when nobody joins at all for a while), and keeps
// nothing on disk.
class ContextManagerServer : public QObject {
    Q_OBJECT
  public:
    enum class Start { Listening, AnotherRuns, Failed };

    explicit ContextManagerServer(PasscodeTrust trust, ManagerLimits limits = {},
                                  QObject* parent = nullptr);

    // Listens at the rendezvous unless another manager answers there already;
    // the check and the listening happen under the rendezvous lock.
    Start Listen();
    const QString& Error() const { return error_; }

  signals:
    void Finished();

  private:
    enum class Stage { Joining, Checking, Joined };
    struct Connection {
        ContextWire::FrameReader reader;
        Stage stage = Stage::Joining;
        ContextManagerCore::ParticipantId id = 0;
        qint64 acceptedAt = 0;
        PasscodeGate::Peer peer = 0;
        PasscodeGate::Ticket ticket = 0;
        QString label;
        QString passcode;
    };

    Start ListenUnderLock();
    void Accept();
    void MakeRoomFor(QLocalSocket* socket);
    void Read(QLocalSocket* socket);
    void HandleFrames(QLocalSocket* socket);
    void Handle(QLocalSocket* socket, Connection& connection, const QCborMap& message);
    void Join(QLocalSocket* socket, Connection& connection, const QCborMap& message);
    void Admit(QLocalSocket* socket, Connection& connection, bool mayChange);
    void StartChange(QLocalSocket* socket, Connection& connection);
    void End(QLocalSocket* socket, Connection& connection, const QCborMap& message);
    void AbandonChange();
    void RunChecks();
    void Checked(PasscodeGate::Ticket ticket, bool trusted);
    void JoinTimedOut(QLocalSocket* socket);
    void Send(QLocalSocket* socket, const QCborMap& message);
    void SendError(QLocalSocket* socket, const QString& reason);
    // Sends the reason and closes the connection.
    void Refuse(QLocalSocket* socket, const QString& reason);
    void Dropped(QLocalSocket* socket);
    void FinishWhenIdle();

    const ManagerLimits limits_;
    ContextManagerCore core_;
    QLocalServer server_;
    QHash<QLocalSocket*, Connection> connections_;
    QHash<ContextManagerCore::ParticipantId, QLocalSocket*> participants_;
    QHash<PasscodeGate::Ticket, QLocalSocket*> checks_;
    PasscodeChecker checker_;
    PasscodeGate gate_;
    PasscodeGate::Ticket nextTicket_ = 1;
    QElapsedTimer clock_;
    QTimer gateOpens_;
    QTimer changeLimit_;
    ContextManagerCore::ParticipantId changeOwner_ = 0;
    QTimer nobodyCame_;
    bool anyoneJoined_ = false;
    bool finished_ = false;
    QString error_;
};
