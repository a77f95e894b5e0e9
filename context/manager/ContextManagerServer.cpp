#include "linkor/context/manager/ContextManagerServer.h"

#include <QLocalSocket>
#include <QLockFile>

#include "linkor/context/ContextRendezvous.h"

namespace {

constexpr int LockWaitMs = 5000;
constexpr int ProbeWaitMs = 500;
constexpr int JoinLimitMs = 10000;
constexpr int NobodyCameMs = 30000;
constexpr qint64 MaxUnsentBytes = 1024 * 1024;

QString PrivilegeText(TContextPrivilege privilege) {
    return privilege == TContextPrivilege::Set ? QStringLiteral("set") : QStringLiteral("get");
}

}  // namespace

ContextManagerServer::ContextManagerServer(PasscodeTrust trust, QObject* parent)
    : QObject(parent), core_(std::move(trust)) {
    core_.OnCommitted = [this](ContextManagerCore::ParticipantId to,
                               const IContextItemCollection& items) {
        if (QLocalSocket* socket = participants_.value(to)) {
            QCborMap committed = ContextWire::Message(ContextWire::Op::Committed);
            committed.insert(QStringLiteral("items"), ContextWire::ItemsToCbor(items));
            Send(socket, committed);
        }
    };
    connect(&server_, &QLocalServer::newConnection, this, &ContextManagerServer::Accept);
    nobodyCame_.setSingleShot(true);
    nobodyCame_.setInterval(NobodyCameMs);
    connect(&nobodyCame_, &QTimer::timeout, this, [this] {
        anyoneJoined_ = true;
        FinishWhenIdle();
    });
}

ContextManagerServer::Start ContextManagerServer::Listen() {
    const QString path = ContextRendezvous::SocketPath();
    if (path.isEmpty()) {
        error_ = ContextRendezvous::NoRuntimeDirectoryReason();
        return Start::Failed;
    }
    QLockFile lock(ContextRendezvous::LockPath());
    if (!lock.tryLock(LockWaitMs)) {
        error_ = QStringLiteral("The lock %1 stayed taken; another manager may be starting.")
                     .arg(ContextRendezvous::LockPath());
        return Start::Failed;
    }
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(ProbeWaitMs)) {
        probe.abort();
        return Start::AnotherRuns;
    }
    // What is left there is the socket of a manager that did not end cleanly.
    QLocalServer::removeServer(path);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(path)) {
        error_ = QStringLiteral("Cannot listen at %1: %2").arg(path, server_.errorString());
        return Start::Failed;
    }
    nobodyCame_.start();
    return Start::Listening;
}

void ContextManagerServer::Accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connections_.insert(socket, Connection());
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Dropped(socket); });
        const std::optional<QString> peer = ContextRendezvous::PeerUser(socket->socketDescriptor());
        if (!peer || *peer != ContextRendezvous::OwnUser()) {
            Refuse(socket, QStringLiteral("This shared context belongs to another user."));
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        QTimer::singleShot(JoinLimitMs, socket, [this, socket] {
            const auto found = connections_.constFind(socket);
            if (found != connections_.constEnd() && found->id == 0) {
                Refuse(socket, QStringLiteral("No join came within %1 s.").arg(JoinLimitMs / 1000));
            }
        });
        if (socket->bytesAvailable() > 0) {
            Read(socket);
        }
    }
}

void ContextManagerServer::Read(QLocalSocket* socket) {
    auto found = connections_.find(socket);
    if (found == connections_.end()) {
        return;
    }
    found->reader.Feed(socket->readAll());
    while (std::optional<QCborMap> message = found->reader.Next()) {
        Handle(socket, *found, *message);
        found = connections_.find(socket);
        if (found == connections_.end() || socket->state() != QLocalSocket::ConnectedState) {
            return;
        }
    }
    if (found->reader.Failed()) {
        Refuse(socket, found->reader.Error());
    }
}

void ContextManagerServer::Handle(QLocalSocket* socket, Connection& connection,
                                  const QCborMap& message) {
    const QString op = message.value(QStringLiteral("op")).toString();
    if (op == ContextWire::Op::Join) {
        Join(socket, connection, message);
        return;
    }
    if (connection.id == 0) {
        Refuse(socket, QStringLiteral("Join the shared context first."));
        return;
    }
    if (op == ContextWire::Op::Get) {
        QCborMap answer = ContextWire::Message(ContextWire::Op::Ok);
        answer.insert(QStringLiteral("items"), ContextWire::ItemsToCbor(core_.Current()));
        Send(socket, answer);
    } else if (op == ContextWire::Op::Start) {
        try {
            core_.StartChange(connection.id);
            Send(socket, ContextWire::Message(ContextWire::Op::Ok));
        } catch (const EContextorError& refused) {
            SendError(socket, refused.Message());
        }
    } else if (op == ContextWire::Op::End) {
        End(socket, connection, message);
    } else {
        Refuse(socket, QStringLiteral("Unknown operation \"%1\".").arg(op.left(40)));
    }
}

void ContextManagerServer::Join(QLocalSocket* socket, Connection& connection,
                                const QCborMap& message) {
    if (connection.id != 0) {
        Refuse(socket, QStringLiteral("This connection has joined already."));
        return;
    }
    const auto label =
        ContextWire::TextField(message, QStringLiteral("label"), ContextLimits::MaxLabelLength);
    const auto passcode = ContextWire::TextField(message, QStringLiteral("passcode"),
                                                 ContextLimits::MaxPasscodeLength);
    const auto filter =
        ContextWire::TextField(message, QStringLiteral("filter"), ContextLimits::MaxFilterLength);
    if (!label || !passcode || !filter) {
        Refuse(socket, QStringLiteral("A join needs a label, a passcode and a notification filter "
                                      "as texts within their limits."));
        return;
    }
    try {
        connection.id = core_.Join(*label, *passcode);
    } catch (const EContextorError& refused) {
        Refuse(socket, refused.Message());
        return;
    }
    participants_.insert(connection.id, socket);
    anyoneJoined_ = true;
    nobodyCame_.stop();
    QCborMap answer = ContextWire::Message(ContextWire::Op::Ok);
    answer.insert(QStringLiteral("privilege"), PrivilegeText(core_.Privilege(connection.id)));
    Send(socket, answer);
}

void ContextManagerServer::End(QLocalSocket* socket, Connection& connection,
                               const QCborMap& message) {
    const QCborValue commit = message.value(QStringLiteral("commit"));
    const std::optional<IContextItemCollection> items =
        ContextWire::ItemsFromCbor(message.value(QStringLiteral("items")));
    if (!commit.isBool() || !items) {
        Refuse(socket, QStringLiteral("A change's end needs a commit flag and items within the "
                                      "limits."));
        return;
    }
    try {
        core_.EndChange(connection.id, commit.toBool(), *items);
        Send(socket, ContextWire::Message(ContextWire::Op::Ok));
    } catch (const EContextorError& refused) {
        SendError(socket, refused.Message());
    }
}

void ContextManagerServer::Send(QLocalSocket* socket, const QCborMap& message) {
    if (socket->state() != QLocalSocket::ConnectedState) {
        return;
    }
    if (socket->bytesToWrite() > MaxUnsentBytes) {
        // A participant that reads nothing gets nothing more.
        socket->abort();
        return;
    }
    socket->write(ContextWire::Frame(message));
}

void ContextManagerServer::SendError(QLocalSocket* socket, const QString& reason) {
    QCborMap error = ContextWire::Message(ContextWire::Op::Error);
    error.insert(QStringLiteral("message"), reason);
    Send(socket, error);
}

void ContextManagerServer::Refuse(QLocalSocket* socket, const QString& reason) {
    SendError(socket, reason);
    auto found = connections_.find(socket);
    if (found != connections_.end()) {
        // What it sends from now on is not read.
        found->reader = ContextWire::FrameReader();
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    }
    socket->disconnectFromServer();
}

void ContextManagerServer::Dropped(QLocalSocket* socket) {
    const auto found = connections_.constFind(socket);
    if (found == connections_.constEnd()) {
        return;
    }
    if (found->id != 0) {
        participants_.remove(found->id);
        core_.Leave(found->id);
    }
    connections_.erase(found);
    socket->deleteLater();
    FinishWhenIdle();
}

void ContextManagerServer::FinishWhenIdle() {
    if (finished_ || !anyoneJoined_ || !connections_.isEmpty()) {
        return;
    }
    finished_ = true;
    server_.close();
    emit Finished();
}
