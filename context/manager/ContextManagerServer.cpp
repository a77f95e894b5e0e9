/*
 * Moves messages between local sockets and the core: Accept registers a connection, Read feeds its
 * frame reader, HandleFrames hands whole messages to Handle, and answers leave through Send. A
 * join without a passcode is admitted at once; one with a passcode waits for the gate and the
 * checker until Checked resumes it. connections_ owns the state of a connection until Dropped
 * erases it, while participants_ and checks_ map ids and tickets back to its socket. Sending or
 * refusing can drop a connection on the spot, so it is looked up again afterwards.
 */
#include "linkor/context/manager/ContextManagerServer.h"

#include <QLocalSocket>
#include <QLockFile>
#include <algorithm>

#include "linkor/context/ContextRendezvous.h"

namespace {

constexpr int LockWaitMs = 5000;
constexpr int ProbeWaitMs = 500;
constexpr int NobodyCameMs = 30000;
constexpr qint64 MaxUnsentBytes = 1024 * 1024;
// Enough for one whole frame; beyond it the peer's writes wait in the kernel.
constexpr qint64 ReadBufferBytes = ContextWire::MaxFrameLength + 4;

// Everything but Set, None included, is told to the participant as "get".
QString PrivilegeText(TContextPrivilege privilege) {
    return privilege == TContextPrivilege::Set ? QStringLiteral("set") : QStringLiteral("get");
}

}  // namespace

ContextManagerServer::ContextManagerServer(PasscodeTrust trust, ManagerLimits limits,
                                           QObject* parent)
    : QObject(parent),
      limits_(limits),
      // The core checks no passcode here: the checker does, and holds the
      // only copy of the verifiers, away from this thread.
      core_(PasscodeTrust()),
      checker_(std::move(trust)),
      gate_(limits.maxChecking) {
    clock_.start();
    core_.OnCommitted = [this](ContextManagerCore::ParticipantId to,
                               const IContextItemCollection& items) {
        // The core knows participants by id only; an id without a socket any more gives null here
        // and is passed over.
        if (QLocalSocket* socket = participants_.value(to)) {
            QCborMap committed = ContextWire::Message(ContextWire::Op::Committed);
            committed.insert(QStringLiteral("items"), ContextWire::ItemsToCbor(items));
            Send(socket, committed);
        }
    };
    connect(&server_, &QLocalServer::newConnection, this, &ContextManagerServer::Accept);
    connect(&checker_, &PasscodeChecker::Checked, this, &ContextManagerServer::Checked);
    gateOpens_.setSingleShot(true);
    connect(&gateOpens_, &QTimer::timeout, this, &ContextManagerServer::RunChecks);
    changeLimit_.setSingleShot(true);
    connect(&changeLimit_, &QTimer::timeout, this, &ContextManagerServer::AbandonChange);
    nobodyCame_.setSingleShot(true);
    nobodyCame_.setInterval(NobodyCameMs);
    // Pretends that somebody joined, because FinishWhenIdle does nothing before that. If
    // connections are still open after the 30 s, the manager does not end now but when the last of
    // them drops.
    connect(&nobodyCame_, &QTimer::timeout, this, [this] {
        anyoneJoined_ = true;
        FinishWhenIdle();
    });
}

// Only this first listening starts the wait for a participant; Dropped calls ListenUnderLock
// directly, so taking the socket back does not start it again.
ContextManagerServer::Start ContextManagerServer::Listen() {
    const Start start = ListenUnderLock();
    if (start == Start::Listening) {
        nobodyCame_.start();
    }
    return start;
}

// Probing, removing the old socket and listening must stay together under the lock: otherwise two
// managers starting at once could both find nobody, and the second would remove the socket the
// first had just opened. The lock is released on every return. The waits block the event loop, up
// to 5 s for the lock and 0.5 s for the probe.
ContextManagerServer::Start ContextManagerServer::ListenUnderLock() {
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
    return Start::Listening;
}

void ContextManagerServer::Accept() {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // Comes before the new socket is inserted, so that it counts only the older ones.
        MakeRoomFor(socket);
        Connection connection;
        connection.acceptedAt = clock_.elapsed();
        // Peers whose process id cannot be told all share the peer 0 in the gate.
        connection.peer = ContextRendezvous::PeerProcessId(socket->socketDescriptor()).value_or(0);
        connections_.insert(socket, std::move(connection));
        socket->setReadBufferSize(ReadBufferBytes);
        // Connected before the checks below, so that a refused connection too is erased and its
        // socket deleted by Dropped.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Dropped(socket); });
        const std::optional<QString> peer = ContextRendezvous::PeerUser(socket->socketDescriptor());
        if (!peer || *peer != ContextRendezvous::OwnUser()) {
            Refuse(socket, QStringLiteral("This shared context belongs to another user."));
            continue;
        }
        // The new connection is counted already, so exactly maxConnections may stay. Connections
        // still closing count as well.
        if (connections_.size() > limits_.maxConnections) {
            Refuse(socket, QStringLiteral("The shared context holds as many connections as it "
                                          "can (%1); close a program and try again.")
                               .arg(limits_.maxConnections));
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        // With the socket as its context, the timer's call is dropped when the socket is deleted
        // first.
        QTimer::singleShot(limits_.joinLimitMs, socket, [this, socket] { JoinTimedOut(socket); });
        // Bytes that came before readyRead was connected may bring no further signal, so they are
        // read now.
        if (socket->bytesAvailable() > 0) {
            Read(socket);
        }
    }
}

void ContextManagerServer::MakeRoomFor(QLocalSocket* socket) {
    QLocalSocket* longest = nullptr;
    qint64 longestSince = 0;
    int joining = 0;
    for (auto it = connections_.cbegin(); it != connections_.cend(); ++it) {
        // Skips sockets that are closing already; otherwise a refused one could be picked again
        // while a live one keeps its place. Connections being checked do not count either, as the
        // gate bounds them.
        if (it->stage != Stage::Joining || it.key()->state() != QLocalSocket::ConnectedState) {
            continue;
        }
        ++joining;
        if (longest == nullptr || it->acceptedAt < longestSince) {
            longest = it.key();
            longestSince = it->acceptedAt;
        }
    }
    // With a limit of 16 and 16 waiting, the one with the smallest acceptedAt goes and the new one
    // makes 16 again. Refusing waits until after the loop because it may erase from connections_.
    if (joining >= limits_.maxJoining && longest != nullptr && longest != socket) {
        Refuse(longest, QStringLiteral("Too many connections to the shared context have not "
                                       "joined; the one that waited longest is closed."));
    }
}

// Fires once for every accepted connection that lives long enough, whether it joined or not, hence
// the early return. A refusal during a check ends in Dropped, which cancels the ticket.
void ContextManagerServer::JoinTimedOut(QLocalSocket* socket) {
    const auto found = connections_.constFind(socket);
    if (found == connections_.constEnd() || found->stage == Stage::Joined) {
        return;
    }
    if (found->stage == Stage::Checking) {
        Refuse(socket, QStringLiteral("The passcode was not checked within %1 s: wrong passcodes "
                                      "were presented lately, so checks are slowed. Try again "
                                      "in a minute.")
                           .arg(limits_.joinLimitMs / 1000.0));
        return;
    }
    Refuse(socket, QStringLiteral("No join came within %1 s.").arg(limits_.joinLimitMs / 1000.0));
}

void ContextManagerServer::Read(QLocalSocket* socket) {
    const auto found = connections_.find(socket);
    // While its passcode is checked, what it sends next waits in the socket.
    if (found == connections_.end() || found->stage == Stage::Checking) {
        return;
    }
    // The reader keeps a partial frame until later bytes complete it.
    found->reader.Feed(socket->readAll());
    HandleFrames(socket);
}

void ContextManagerServer::HandleFrames(QLocalSocket* socket) {
    auto found = connections_.find(socket);
    // Handle may erase the connection, start a passcode check or close the socket, so all three
    // are tested before each frame. Frames behind a join that is being checked stay in the reader
    // until Checked calls Read.
    while (found != connections_.end() && found->stage != Stage::Checking &&
           socket->state() == QLocalSocket::ConnectedState) {
        std::optional<QCborMap> message = found->reader.Next();
        if (!message) {
            if (found->reader.Failed()) {
                Refuse(socket, found->reader.Error());
            }
            return;
        }
        Handle(socket, *found, *message);
        found = connections_.find(socket);
    }
}

void ContextManagerServer::Handle(QLocalSocket* socket, Connection& connection,
                                  const QCborMap& message) {
    const QString op = message.value(QStringLiteral("op")).toString();
    if (op == ContextWire::Op::Join) {
        Join(socket, connection, message);
        return;
    }
    if (connection.stage != Stage::Joined) {
        Refuse(socket, QStringLiteral("Join the shared context first."));
        return;
    }
    if (op == ContextWire::Op::Get) {
        QCborMap answer = ContextWire::Message(ContextWire::Op::Ok);
        answer.insert(QStringLiteral("items"), ContextWire::ItemsToCbor(core_.Current()));
        Send(socket, answer);
    } else if (op == ContextWire::Op::Start) {
        StartChange(socket, connection);
    } else if (op == ContextWire::Op::End) {
        End(socket, connection, message);
    } else {
        Refuse(socket, QStringLiteral("Unknown operation \"%1\".").arg(op.left(40)));
    }
}

void ContextManagerServer::Join(QLocalSocket* socket, Connection& connection,
                                const QCborMap& message) {
    if (connection.stage != Stage::Joining) {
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
        // Lets the core refuse the label before a slow passcode check is queued for it.
        core_.CheckJoin(*label);
    } catch (const EContextorError& refused) {
        Refuse(socket, refused.Message());
        return;
    }
    connection.label = *label;
    if (passcode->isEmpty()) {
        Admit(socket, connection, false);
        return;
    }
    const PasscodeGate::Ticket ticket = nextTicket_++;
    // The peer goes along because the gate keeps account of checks by peer.
    if (!gate_.Enqueue(ticket, connection.peer)) {
        Refuse(socket, QStringLiteral("%1 passcode checks wait already; try again shortly.")
                           .arg(limits_.maxChecking));
        return;
    }
    // Stage, ticket, passcode and the checks_ entry must all be set before RunChecks, which may
    // start this very ticket.
    connection.stage = Stage::Checking;
    connection.ticket = ticket;
    connection.passcode = *passcode;
    checks_.insert(ticket, socket);
    RunChecks();
}

void ContextManagerServer::RunChecks() {
    const qint64 now = clock_.elapsed();
    // Takes at most one ticket a call; Checked and the gateOpens_ timer call again for the rest.
    if (const std::optional<PasscodeGate::Ticket> ticket = gate_.Next(now)) {
        QLocalSocket* socket = checks_.value(*ticket);
        const auto found = connections_.find(socket);
        if (found == connections_.end()) {
            // The connection is gone, so the ticket is given back at once; no answer from the
            // checker would do it.
            gate_.Done(*ticket, false, now);
        } else {
            checker_.Check(*ticket, found->passcode);
            // The connection keeps its passcode no longer than until the check is handed over.
            found->passcode.clear();
        }
    }
    if (const std::optional<qint64> wait = gate_.WaitMs(now)) {
        // The cap keeps the wait within an int. A wait of 90000 ms starts a timer of 60000, after
        // which the gate is asked again.
        gateOpens_.start(static_cast<int>(std::min<qint64>(*wait, 60000)));
    }
}

void ContextManagerServer::Checked(PasscodeGate::Ticket ticket, bool trusted) {
    // Reported first and in any case, as the gate counts the result even when the connection has
    // left meanwhile.
    gate_.Done(ticket, trusted, clock_.elapsed());
    QLocalSocket* socket = checks_.take(ticket);
    const auto found = connections_.find(socket);
    // Dropped removes the ticket from checks_, so a late result finds a null socket and no
    // connection.
    if (found != connections_.end() && found->stage == Stage::Checking && found->ticket == ticket) {
        // Leaves Checking before answering: a drop during the answer would otherwise cancel a
        // ticket already done, and Read would go on holding the connection back.
        found->stage = Stage::Joining;
        if (trusted) {
            Admit(socket, *found, true);
        } else {
            Refuse(socket, UntrustedPasscodeReason(found->label));
        }
        // Worth calling even when the socket holds nothing new, since frames sent right behind the
        // join may be in the reader and would bring no signal.
        if (connections_.contains(socket)) {
            Read(socket);
        }
    }
    RunChecks();
}

// Both ways of joining end here. The core holds no verifiers, so mayChange alone carries the
// outcome of the check.
void ContextManagerServer::Admit(QLocalSocket* socket, Connection& connection, bool mayChange) {
    try {
        connection.id = core_.Admit(connection.label, mayChange);
    } catch (const EContextorError& refused) {
        Refuse(socket, refused.Message());
        return;
    }
    connection.stage = Stage::Joined;
    participants_.insert(connection.id, socket);
    anyoneJoined_ = true;
    nobodyCame_.stop();
    QCborMap answer = ContextWire::Message(ContextWire::Op::Ok);
    answer.insert(QStringLiteral("privilege"), PrivilegeText(core_.Privilege(connection.id)));
    Send(socket, answer);
}

void ContextManagerServer::StartChange(QLocalSocket* socket, Connection& connection) {
    // Must be asked before StartChange, after which the holder is this participant in either case.
    // A change started at 0 s and again at 20 s still ends at 30 s.
    const bool holdsIt = core_.Changing() == connection.id;
    try {
        core_.StartChange(connection.id);
    } catch (const EContextorError& refused) {
        SendError(socket, refused.Message());
        return;
    }
    // Starting again does not lengthen the time a change may take.
    if (!holdsIt) {
        changeOwner_ = connection.id;
        changeLimit_.start(limits_.changeLimitMs);
    }
    Send(socket, ContextWire::Message(ContextWire::Op::Ok));
}

void ContextManagerServer::AbandonChange() {
    // The timer knows no connection, so the owner remembered at the start names whose change it
    // is.
    core_.AbandonChange(changeOwner_,
                        QStringLiteral("The change of the shared context was not ended within "
                                       "%1 s and was abandoned; start it again.")
                            .arg(limits_.changeLimitMs / 1000.0));
}

void ContextManagerServer::End(QLocalSocket* socket, Connection& connection,
                               const QCborMap& message) {
    const QCborValue commit = message.value(QStringLiteral("commit"));
    // Items are parsed even when commit is false, so unusable ones refuse that message too.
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
    // Asks the core instead of assuming: an end refused to one participant may leave another's
    // change open, and its limit must go on.
    if (!core_.Changing()) {
        changeLimit_.stop();
    }
}

void ContextManagerServer::Send(QLocalSocket* socket, const QCborMap& message) {
    if (socket->state() != QLocalSocket::ConnectedState) {
        return;
    }
    // Tested before writing, so the queue may pass 1 MiB by one frame; the next message then
    // closes the connection.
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

// The error is written first because disconnectFromServer still sends what is queued before it
// closes. The lookup follows SendError, which may itself have dropped the connection; the socket
// stays usable then, as Dropped deletes it only later.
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

// The only place where a connection is erased, so every way of closing must lead here through the
// disconnected signal.
void ContextManagerServer::Dropped(QLocalSocket* socket) {
    const auto found = connections_.constFind(socket);
    if (found == connections_.constEnd()) {
        return;
    }
    if (found->stage == Stage::Joined) {
        participants_.remove(found->id);
        core_.Leave(found->id);
        // When another participant holds the change, its limit keeps running.
        if (!core_.Changing()) {
            changeLimit_.stop();
        }
    }
    if (found->stage == Stage::Checking) {
        // A check that runs already still counts against its peer.
        gate_.Cancel(found->ticket);
        checks_.remove(found->ticket);
    }
    connections_.erase(found);
    socket->deleteLater();
    if (!finished_ && !server_.isListening()) {
        // The listening socket was lost (an accept failed); take the
        // rendezvous back now that a descriptor is free, unless another
        // manager has it.
        ListenUnderLock();
    }
    FinishWhenIdle();
}

void ContextManagerServer::FinishWhenIdle() {
    // Connections that come and go before anyone has joined do not end the manager.
    if (finished_ || !anyoneJoined_ || !connections_.isEmpty()) {
        return;
    }
    // Set before closing, so that Finished is emitted once and Dropped does not listen again.
    finished_ = true;
    server_.close();
    emit Finished();
}
