#include "linkor/server/Connection.h"

#include <sys/socket.h>

#include <QSslSocket>
#include <array>

#include "linkor/server/Procedures.h"
#include "linkor/server/ServerCore.h"
#include "linkor/wire/ServerProcedures.h"

namespace {

constexpr int ReadChunk = 64 * 1024;
// A client that leaves this much of its replies unread gets no more served
// until it catches up.
constexpr qint64 MaxUnsentBytes = 1024 * 1024;
// The slowest rate a request may arrive at, beyond its base time.
constexpr qint64 MinRequestBytesPerSecond = 16 * 1024;
const QString HandshakeLost = QStringLiteral("(connection lost)");

}  // namespace

Responder::Responder(Connection* connection) : connection_(connection) {}

void Responder::Send(const Reply& reply) const {
    if (Connection* connection = connection_.data()) {
        connection->Send(reply);
    }
}

Session* Responder::LiveSession() const {
    Connection* connection = connection_.data();
    return connection != nullptr ? &connection->State() : nullptr;
}

Connection::Connection(QTcpSocket* socket, ServerCore& core, bool full, ActivityPtr activity,
                       QObject* parent)
    : QObject(parent), socket_(socket), core_(core), full_(full), activity_(std::move(activity)) {
    socket_->setParent(this);
    plain_ = qobject_cast<QSslSocket*>(socket_) == nullptr;
    socket_->setReadBufferSize(ReadChunk);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    session_.peerAddress = socket_->peerAddress().toString();
    idle_.setSingleShot(true);
    idle_.setInterval(core_.IdleTimeoutMs());
    handshake_.setSingleShot(true);
    requestProgress_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, &Connection::Close);
    connect(&handshake_, &QTimer::timeout, this, &Connection::Close);
    connect(&requestProgress_, &QTimer::timeout, this, &Connection::CheckRequestProgress);
    connect(socket_, &QTcpSocket::readyRead, this, &Connection::ProcessPending);
    connect(socket_, &QTcpSocket::bytesWritten, this, &Connection::OnBytesWritten);
    connect(socket_, &QTcpSocket::disconnected, this, &Connection::Close);
    idle_.start();
    handshake_.start(core_.HandshakeTimeoutMs());
    ProcessPending();
}

Connection::~Connection() {
    core_.AddHeldReplyBytes(-held_);
}

bool Connection::MayRead() const {
    if (held_ > MaxUnsentBytes) {
        return false;
    }
    // Past the bound for all connections, the ones holding replies wait for
    // their clients to take them.
    return held_ == 0 || core_.HeldReplyBytes() < core_.HeldRepliesLimit();
}

void Connection::ProcessPending() {
    if (busy_ || processing_ || closed_ || closeAfterReply_) {
        return;
    }
    processing_ = true;
    while (!busy_ && !closed_ && !closeAfterReply_ && MayRead()) {
        const RequestReader::Status status = reader_.Next();
        if (status == RequestReader::Status::NeedMore) {
            // One buffer for every connection of the thread: the reader
            // keeps what it is fed, so nothing is allocated per read.
            thread_local std::array<char, ReadChunk> buffer;
            const qint64 count = socket_->read(buffer.data(), ReadChunk);
            if (count <= 0) {
                break;
            }
            reader_.Feed(QByteArrayView(buffer.data(), count));
            continue;
        }
        if (status == RequestReader::Status::Broken) {
            SendAndClose(ErrorReport(reader_.Reason()));
            break;
        }
        busy_ = true;
        idle_.stop();
        if (status == RequestReader::Status::Refused) {
            Send(ErrorReport(reader_.Reason()));
            continue;
        }
        current_ = reader_.Request();
        Handle(current_);
    }
    processing_ = false;
    if (!closed_) {
        WatchRequestProgress();
    }
}

// A request that has begun to arrive must go on arriving at a sane rate,
// so a client cannot hold its place by trickling bytes.
void Connection::WatchRequestProgress() {
    const bool waitingForClient = !busy_ && !closeAfterReply_ && MayRead() && reader_.Pending() > 0;
    if (!waitingForClient) {
        requestProgress_.stop();
        return;
    }
    if (!requestProgress_.isActive()) {
        requestStarted_.start();
        requestProgress_.start(core_.RequestTimeoutMs());
    }
}

void Connection::CheckRequestProgress() {
    const qint64 allowedMs =
        core_.RequestTimeoutMs() + reader_.Pending() * 1000 / MinRequestBytesPerSecond;
    const qint64 elapsedMs = requestStarted_.elapsed();
    if (elapsedMs >= allowedMs) {
        Close();
        return;
    }
    requestProgress_.start(static_cast<int>(allowedMs - elapsedMs));
}

void Connection::OnBytesWritten(qint64 bytes) {
    held_ -= bytes;
    core_.AddHeldReplyBytes(-bytes);
    ProcessPending();
}

void Connection::Handle(const WireRequest& request) {
    activity_->Touch();
    if (request.isCommand) {
        HandleCommand(request);
        return;
    }
    if (session_.state == Session::State::AwaitingHandshake) {
        SendAndClose(ErrorReport(QStringLiteral("Connect with TCPConnect before calling.")));
        return;
    }
    ProcedureCall call{request, session_, core_, Responder(this)};
    Dispatch(call);
}

void Connection::HandleCommand(const WireRequest& request) {
    if (request.name == SessionCommand::Connect) {
        if (full_) {
            SendAndClose(ResultLines({HandshakeLost}));
            return;
        }
        if (session_.state == Session::State::AwaitingHandshake) {
            session_.state = Session::State::Anonymous;
            handshake_.stop();
        }
        Send(ResultLines({QStringLiteral("accept")}));
    } else if (request.name == SessionCommand::Bye) {
        SendAndClose(ResultLines({SessionCommand::Bye}));
    } else {
        Send(ErrorReport(QStringLiteral("Unknown command \"%1\".").arg(request.name)));
    }
}

void Connection::Send(const Reply& reply) {
    if (closed_ || !busy_) {
        return;
    }
    busy_ = false;
    activity_->Touch();
    Write(EncodeReply(reply));
    // Also bounds the wait of a closing connection whose client reads nothing.
    idle_.start();
    if (closeAfterReply_) {
        socket_->disconnectFromHost();
        return;
    }
    ProcessPending();
}

// Straight to the socket when nothing waits before it: one system call per
// reply, and the write notifier is not switched on and off for a reply that
// goes at once. What the socket does not take waits in the socket's buffer.
// TLS connections always write through their socket, which encrypts.
void Connection::Write(const QByteArray& bytes) {
    qsizetype sent = 0;
    if (held_ == 0 && plain_) {
        const ssize_t count =
            ::send(static_cast<int>(socket_->socketDescriptor()), bytes.constData(),
                   static_cast<std::size_t>(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        sent = count > 0 ? count : 0;
    }
    if (sent == bytes.size()) {
        return;
    }
    const qint64 written = socket_->write(bytes.constData() + sent, bytes.size() - sent);
    if (written > 0) {
        held_ += written;
        core_.AddHeldReplyBytes(written);
    }
}

void Connection::SendAndClose(const Reply& reply) {
    busy_ = true;
    closeAfterReply_ = true;
    Send(reply);
}

void Connection::Close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    idle_.stop();
    handshake_.stop();
    requestProgress_.stop();
    socket_->abort();
    core_.AddHeldReplyBytes(-held_);
    held_ = 0;
    emit Closed();
    deleteLater();
}
