#include "linkor/server/Connection.h"

#include <array>

#include "linkor/server/ClientSocket.h"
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

Connection::Connection(ClientSocket* socket, ServerCore& core, bool full, ActivityPtr activity,
                       IdleWatch& idle, QObject* parent)
    : QObject(parent),
      socket_(socket),
      core_(core),
      full_(full),
      activity_(std::move(activity)),
      idle_(idle),
      idlePlace_(idle_.Add([this] { Close(); })) {
    socket_->setParent(this);
    session_.peerAddress = socket_->PeerAddress();
    handshake_.setSingleShot(true);
    requestProgress_.setSingleShot(true);
    connect(&handshake_, &QTimer::timeout, this, &Connection::Close);
    connect(&requestProgress_, &QTimer::timeout, this, &Connection::CheckRequestProgress);
    socket_->SetListener(this);
    idle_.Start(idlePlace_);
    handshake_.start(core_.HandshakeTimeoutMs());
}

void Connection::Start() {
    ProcessPending();
}

Connection::~Connection() {
    // The socket, a child, outlives this body.
    socket_->SetListener(nullptr);
    if (!closed_) {
        idle_.Remove(idlePlace_);
    }
    core_.AddHeldReplyBytes(-counted_);
}

bool Connection::MayRead() const {
    if (held_ > MaxUnsentBytes) {
        return false;
    }
    // Past the bound for all connections, the ones holding more than a
    // reply wait for their clients to take them.
    return counted_ == 0 || core_.HeldReplyBytes() < core_.HeldRepliesLimit();
}

bool Connection::MayParse() const {
    return !busy_ && !closed_ && !closeAfterReply_ && MayRead();
}

// Bytes are taken in while a request is served or replies wait, up to a
// bound, so that a client that goes away meanwhile is noticed at once.
void Connection::SocketReadable() {
    if (!MayParse() && reader_.Pending() < ReadChunk) {
        ReadOnce();
    }
    ProcessPending();
}

// One receive into the reader; false when nothing came.
bool Connection::ReadOnce() {
    const qint64 room = MayParse() ? ReadChunk : ReadChunk - reader_.Pending();
    if (closed_ || room <= 0) {
        return false;
    }
    // One buffer for every connection of the thread: the reader keeps what
    // it is fed, so nothing is allocated per read.
    thread_local std::array<char, ReadChunk> buffer;
    const qint64 count = socket_->Read(buffer.data(), room);
    if (count < 0) {
        Close();
        return false;
    }
    if (count == 0) {
        return false;
    }
    reader_.Feed(QByteArrayView(buffer.data(), count));
    return true;
}

// The socket reads on while the connection takes bytes; otherwise they
// wait in the kernel, and the client is slowed by its own sending.
void Connection::UpdateReading() {
    if (!closed_) {
        socket_->SetReading(MayParse() || reader_.Pending() < ReadChunk);
    }
}

void Connection::ProcessPending() {
    if (processing_ || closed_) {
        return;
    }
    processing_ = true;
    while (MayParse()) {
        const RequestReader::Status status = reader_.Next();
        if (status == RequestReader::Status::NeedMore) {
            if (!ReadOnce()) {
                break;
            }
            continue;
        }
        if (status == RequestReader::Status::Broken) {
            SendAndClose(ErrorReport(reader_.Reason()));
            break;
        }
        busy_ = true;
        idle_.Stop(idlePlace_);
        if (status == RequestReader::Status::Refused) {
            Send(ErrorReport(reader_.Reason()));
            continue;
        }
        // The reader parses nothing more until the reply is sent, so its
        // request stays as it is while the procedure runs.
        Handle(reader_.Request());
    }
    processing_ = false;
    if (!closed_) {
        UpdateReading();
        WatchRequestProgress();
    }
}

// A request that has begun to arrive must go on arriving at a sane rate,
// so a client cannot hold its place by trickling bytes.
void Connection::WatchRequestProgress() {
    const bool waitingForClient = !busy_ && !closeAfterReply_ && MayRead() && reader_.Pending() > 0;
    // Tracked here: asking the timer costs a call into Qt on every request.
    if (!waitingForClient) {
        if (watchingProgress_) {
            watchingProgress_ = false;
            requestProgress_.stop();
        }
        return;
    }
    if (!watchingProgress_) {
        watchingProgress_ = true;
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

// Only a connection held back by its unsent replies has anything to take up
// again once they go.
void Connection::SocketWritten(qint64 bytes) {
    const bool heldBack = !MayRead();
    held_ -= bytes;
    // What goes is taken from the uncounted reply first.
    if (counted_ > held_) {
        core_.AddHeldReplyBytes(held_ - counted_);
        counted_ = held_;
    }
    if (heldBack) {
        ProcessPending();
    }
}

void Connection::SocketGone() {
    Close();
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
    // One reading of the clock for both.
    const auto now = std::chrono::steady_clock::now();
    activity_->Touch(now);
    // One buffer for every connection of the thread: the socket copies
    // what it is given, so nothing is allocated per reply.
    thread_local QByteArray encoded;
    encoded.resize(0);
    EncodeReplyAppend(reply, encoded);
    Write(encoded);
    // Also bounds the wait of a closing connection whose client reads nothing.
    idle_.Start(idlePlace_, now);
    if (closeAfterReply_) {
        socket_->CloseAfterWrites();
        return;
    }
    ProcessPending();
}

// The reply written while nothing else is held is not counted in the bound
// for all connections: it mostly goes at the end of the turn, and counting
// it would have every worker write the one count that they all share twice
// a reply. The bound thus holds to within two replies a connection.
void Connection::Write(const QByteArray& bytes) {
    const qint64 held = socket_->Write(bytes);
    const bool first = held_ == 0;
    held_ += held;
    if (!first) {
        counted_ += held;
        core_.AddHeldReplyBytes(held);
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
    idle_.Remove(idlePlace_);
    handshake_.stop();
    requestProgress_.stop();
    socket_->Abort();
    core_.AddHeldReplyBytes(-counted_);
    held_ = 0;
    counted_ = 0;
    emit Closed();
    deleteLater();
}
