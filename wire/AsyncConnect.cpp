#include "linkor/wire/AsyncConnect.h"

#include <QCoreApplication>
#include <QThreadPool>

#include "linkor/base/AnsiCodePage.h"
#include "linkor/wire/AsyncExchange.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/MessageEncoding.h"
#include "linkor/wire/ServerProcedures.h"
#include "linkor/wire/TlsChannel.h"
#include "linkor/wire/Wsockc.h"

namespace {

const QString Accepted = QStringLiteral("accept");
const QString HandshakeLost = QStringLiteral("(connection lost)");

// The system's resolver blocks, so it runs on a pooled thread; the answer
// comes back through the application's event queue.
void SystemResolver(const QByteArray& host, int port, AsyncConnect::Answer answer) {
    QThreadPool::globalInstance()->start([host, port, answer = std::move(answer)] {
        SocketLayer::Resolution resolution;
        const bool found = SocketLayer::Resolve(host, port, resolution);
        const int error = found ? 0 : SocketLayer::LastSocketError();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [answer, found, resolution, error] { answer(found, resolution, error); },
            Qt::QueuedConnection);
    });
}

AsyncConnect::Resolver& InstalledResolver() {
    static AsyncConnect::Resolver resolver;
    return resolver;
}

}  // namespace

void AsyncConnect::InstallResolver(Resolver resolver) {
    InstalledResolver() = std::move(resolver);
}

AsyncConnect::AsyncConnect(TZQRWinsock& session, QString server, int port)
    : session_(session), server_(std::move(server)), port_(port) {
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, [this] { LimitPassed(); });
}

AsyncConnect::~AsyncConnect() {
    Abort();
}

void AsyncConnect::Start() {
    if (step_ != Step::Idle) {
        return;
    }
    session_.xFlush = false;
    session_.givenUp_ = false;
    session_.IsConnected = false;
    session_.IPprotocol = 0;
    CallTiming::CallPending = false;
    if (!SocketLayer::StartLibrary()) {
        FailStep(QStringLiteral("WSAStartup"), SocketLayer::LastSocketError());
        return;
    }
    libraryStarted_ = true;
    step_ = Step::Resolve;
    const Resolver& resolver = InstalledResolver() ? InstalledResolver() : SystemResolver;
    resolver(AnsiCodePage::Active().Encode(server_), port_,
             [this, attempt = std::weak_ptr<int>(attempt_), number = *attempt_](
                 bool found, const SocketLayer::Resolution& resolution, int error) {
                 const std::shared_ptr<int> current = attempt.lock();
                 if (current && *current == number && step_ == Step::Resolve) {
                     Resolved(found, resolution, error);
                 }
             });
}

void AsyncConnect::Resolved(bool found, const SocketLayer::Resolution& resolution, int error) {
    if (!found) {
        FailStep(QStringLiteral("getaddrinfo (Server)"), error);
        return;
    }
    addresses_ = resolution.addresses;
    next_ = 0;
    step_ = Step::Connect;
    limit_.start(SessionLimits::Connect);
    ConnectNext();
}

bool AsyncConnect::ConnectNext() {
    // A socket whose connect failed cannot be connected again.
    CloseSocket();
    if (next_ >= addresses_.size()) {
        FailStep(QStringLiteral("WSAConnectByName"), SocketLayer::LastSocketError());
        return false;
    }
    const SocketLayer::Address& address = addresses_[next_++];
    socket_ = SocketLayer::OpenDualStack();
    if (socket_ == SocketLayer::InvalidHandle) {
        FailStep(QStringLiteral("socket"), SocketLayer::LastSocketError());
        return false;
    }
    if (!SocketLayer::AllowMappedAddresses(socket_)) {
        FailStep(QStringLiteral("setsocketopt (Local)"), SocketLayer::LastSocketError());
        return false;
    }
    if (SocketLayer::StartConnect(socket_, address, remote_) ==
        SocketLayer::ConnectProgress::Failed) {
        return ConnectNext();
    }
    notifier_ =
        std::make_unique<QSocketNotifier>(static_cast<qintptr>(socket_), QSocketNotifier::Write);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Writable(); });
    return true;
}

void AsyncConnect::Writable() {
    DropNotifier();
    if (!SocketLayer::CompleteConnect(socket_, local_)) {
        ConnectNext();
        return;
    }
    limit_.stop();
    StartTls();
}

void AsyncConnect::LimitPassed() {
    if (step_ == Step::Connect) {
        DropNotifier();
        FailStep(QStringLiteral("WSAConnectByName"), SocketCode::TimedOut);
    } else if (step_ == Step::Tls) {
        Fail(session_.TlsFailure(server_, port_, TlsChannel::TimedOutProblem()));
    }
}

void AsyncConnect::StartTls() {
    const std::optional<TlsSettings> tls = session_.TlsForConnect();
    if (!tls) {
        Handshake();
        return;
    }
    const QString peer = tls->peerName.isEmpty() ? server_ : tls->peerName;
    if (const QString problem = TlsChannel::BeginClient(socket_, *tls, peer); !problem.isEmpty()) {
        Fail(session_.TlsFailure(server_, port_, problem));
        return;
    }
    step_ = Step::Tls;
    limit_.start(std::chrono::seconds(SessionLimits::HandshakeSeconds));
    ContinueTls();
}

void AsyncConnect::ContinueTls() {
    QString problem;
    switch (TlsChannel::ContinueClient(socket_, problem)) {
        case TlsChannel::Handshake::Done:
            limit_.stop();
            DropNotifier();
            Handshake();
            return;
        case TlsChannel::Handshake::WantRead:
            WatchFor(QSocketNotifier::Read);
            return;
        case TlsChannel::Handshake::WantWrite:
            WatchFor(QSocketNotifier::Write);
            return;
        case TlsChannel::Handshake::Failed:
            Fail(session_.TlsFailure(server_, port_, problem));
            return;
    }
}

void AsyncConnect::WatchFor(QSocketNotifier::Type type) {
    if (notifier_ && notifier_->type() == type) {
        return;  // it watches already, and fires again while the socket is ready
    }
    DropNotifier();
    notifier_ = std::make_unique<QSocketNotifier>(static_cast<qintptr>(socket_), type);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { ContinueTls(); });
}

void AsyncConnect::DropNotifier() {
    // The notifier may be the sender: it goes once this turn is over.
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_.release()->deleteLater();
    }
}

void AsyncConnect::Handshake() {
    session_.IPprotocol = SocketLayer::AddressText(remote_).contains(QLatin1Char(':')) ? 6 : 4;
    const AnsiCodePage& codePage = AnsiCodePage::Active();
    const QString localAddress = SocketLayer::AddressText(local_);
    // The connection's own address is a number: no lookup waits here.
    SocketLayer::Resolution client;
    if (!SocketLayer::Resolve(codePage.Encode(localAddress), 0, client)) {
        FailStep(QStringLiteral("getaddrinfo (Client)"), SocketLayer::LastSocketError());
        return;
    }
    QString localName = client.canonicalName;
    if (localName.contains(QLatin1Char(':')) && !SocketLayer::HostName(localName)) {
        FailStep(QStringLiteral("gethostname (local)"), SocketLayer::LastSocketError());
        return;
    }
    step_ = Step::Handshake;
    handshake_ = std::make_unique<AsyncExchange>(session_, SocketLayer::ComponentHandle(socket_));
    handshake_->OnDone([this](ReplyBytes data) {
        DropHandshake();
        HandshakeDone(data.TakeText(AnsiCodePage::Active()));
    });
    handshake_->OnFailed([this](const ELinkorError& error) {
        DropHandshake();
        Fail(error);
    });
    handshake_->TraceAs(SessionCommand::Connect, QString(), nullptr);
    handshake_->Start(BuildConnectCommand(localAddress, localName, session_.FCountWidth),
                      std::chrono::seconds(SessionLimits::HandshakeSeconds));
}

void AsyncConnect::HandshakeDone(const QString& reply) {
    if (reply == HandshakeLost) {
        // The server will not serve this connection: nothing to sign on to.
        SocketLayer::SetLingerZero(socket_);
        Fail(MakeLinkorError(QStringLiteral("connection lost"), SocketCode::ConnectionReset));
        return;
    }
    if (reply != Accepted) {
        FailStep(QStringLiteral("NetCall"), LinkorCode::ServerError);
        return;
    }
    step_ = Step::Idle;
    session_.IsConnected = true;
    const int socket = SocketLayer::ComponentHandle(socket_);
    // The session owns the socket and the library's use from here on.
    socket_ = SocketLayer::InvalidHandle;
    libraryStarted_ = false;
    ++*attempt_;
    if (connected_) {
        connected_(socket);
    }
}

void AsyncConnect::Abort() {
    ++*attempt_;
    if (step_ == Step::Idle && socket_ == SocketLayer::InvalidHandle && !libraryStarted_) {
        return;
    }
    step_ = Step::Idle;
    limit_.stop();
    DropNotifier();
    DropHandshake();
    session_.xFlush = false;
    session_.givenUp_ = false;
    CallTiming::CallPending = false;
    CloseSocket();
    if (libraryStarted_) {
        SocketLayer::ReleaseLibrary();
        libraryStarted_ = false;
    }
}

void AsyncConnect::DropHandshake() {
    if (handshake_) {
        // Its notifier stops watching the socket now; the exchange itself
        // may be the caller, so it goes once this turn is over.
        handshake_->Abort();
        handshake_.release()->deleteLater();
    }
}

void AsyncConnect::FailStep(const QString& action, int code) {
    try {
        session_.NetError(action, code);
    } catch (const ELinkorError& error) {
        Fail(error);
    }
}

void AsyncConnect::Fail(const ELinkorError& error) {
    Abort();
    if (failed_) {
        failed_(error);
    }
}

void AsyncConnect::CloseSocket() {
    if (socket_ != SocketLayer::InvalidHandle) {
        TlsChannel::AbandonClient(socket_);
        SocketLayer::Close(socket_);
        socket_ = SocketLayer::InvalidHandle;
    }
}
