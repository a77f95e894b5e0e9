#include <QTimer>
#include <QVariant>
#include <utility>
#include <vector>

#include "linkor/client/CallSteps.h"
#include "linkor/client/ComponentSignon.h"
#include "linkor/client/EventLoopCalls.h"
#include "linkor/client/SSHTunnel.h"
#include "linkor/client/SecureOptions.h"
#include "linkor/client/SharedConnections.h"
#include "linkor/client/SharedContext.h"
#include "linkor/client/Trpcl.h"
#include "linkor/client/TunnelProgram.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/Wsockc.h"

// Writing Connected: connecting (with the sign-on), disconnecting, and what
// survives each failure.

namespace {

const QString SecureCaptionMark = QStringLiteral("(SSH Secure connection)");
const QString SecureCaptionSuffix = QLatin1Char(' ') + SecureCaptionMark;

const QString DebugInstructions = QStringLiteral(
    "Control of debugging has been moved from the client to the server. To start a Debug "
    "session, do the following:\r\n\r\n"
    "1. On the server, set initial breakpoints where desired.\r\n"
    "2. DO DEBUG^ZQRTCPM.\r\n"
    "3. Enter a unique Listener port number (i.e., a port number not in general use).\r\n"
    "4. Connect the client application using the port number entered in Step #3.");

// A new connection is being opened and signed on. The sign-on's windows let
// application events through, and its state is process-wide: a second
// sign-on must not start inside the first.
bool signingOn = false;
// The connects of the event loop that wait for the sign-on under way to end.
std::vector<std::function<void()>> waitingForSignOn;

void EndSigningOn() {
    signingOn = false;
    for (std::function<void()>& wake : std::exchange(waitingForSignOn, {})) {
        QTimer::singleShot(0, std::move(wake));
    }
}

class SigningOn {
  public:
    SigningOn() { signingOn = true; }
    ~SigningOn() { EndSigningOn(); }
    SigningOn(const SigningOn&) = delete;
    SigningOn& operator=(const SigningOn&) = delete;
};

}  // namespace

void TRPCLinkor::SetConnected(bool value) {
    FRPCLError.clear();
    // The sign-on's own calls write Connected true while the connect runs;
    // they leave the reason of a failed road for the failure report.
    if (FLogIn != nullptr && !(value && FConnecting) && !FLogIn->ErrorText().isNull()) {
        FLogIn->SetErrorText(QString());
    }
    if (value == FConnected || FLoading) {
        return;
    }
    if (value) {
        if (!FConnecting) {
            Connect();
        }
    } else {
        Disconnect();
    }
}

void TRPCLinkor::SetConnectedState(bool value) {
    if (value != FConnected) {
        FConnected = value;
        emit connectedChanged(value);
    }
}

void TRPCLinkor::Connect() {
    if (const std::exception_ptr failure = TryConnect()) {
        RouteFailure(failure);
    }
}

std::exception_ptr TRPCLinkor::ConnectForQueue() {
    FRPCLError.clear();
    if (FLogIn != nullptr && !FLogIn->ErrorText().isNull()) {
        FLogIn->SetErrorText(QString());
    }
    if (FConnecting) {
        // A connect that waits for an answer in a window runs already; a
        // call must not go out on a connection still being signed on.
        return std::make_exception_ptr(
            MakeLinkorError(QStringLiteral("connect"), SocketCode::AlreadyInProgress));
    }
    if (FConnected || FLoading) {
        return nullptr;
    }
    return TryConnect();
}

std::exception_ptr TRPCLinkor::TryConnect() {
    const bool rejoins = FSocket != 0 && SharedConnections::UsersOf(FSocket) > 0;
    if (!rejoins && signingOn) {
        // Refused before anything changes: the connect in progress, its
        // socket and its tunnel are another component's.
        return std::make_exception_ptr(
            MakeLinkorError(QStringLiteral("connect"), SocketCode::AlreadyInProgress));
    }
    NoteConnectTarget();
    FConnecting = true;

    // A socket kept from a shared connection is only rejoined while another
    // component still holds it open; otherwise it may have been closed and
    // its number given to someone else.
    if (!rejoins) {
        FSocket = 0;
    }

    bool openedHere = false;
    try {
        if (FSocket != 0) {
            SharedConnections::Add(FSocket, *this);
            FKeepAlive.Start();
        } else {
            openedHere = true;
            OpenConnection();
        }
        FConnecting = false;
        SetConnectedState(true);
        MarkSecureCaption(true);
    } catch (...) {
        // Whatever failed, a server, a tunnel, the shared-context manager:
        // the same route.
        AbandonConnect(openedHere);
        return std::current_exception();
    }
    return nullptr;
}

bool TRPCLinkor::EnsureConnected() {
    const quint64 routedBefore = FFailuresRouted;
    SetConnected(true);
    return FConnected || FConnecting || FFailuresRouted == routedBefore;
}

void TRPCLinkor::NoteConnectTarget() {
    if (FLastConnect && (FServer != FLastConnect->server || FListenerPort != FLastConnect->port)) {
        FFedoToken.clear();
        FFedoSECID.clear();
        FFedoADUPN.clear();
        FFedoLogonName.clear();
        FIPsecSecurity = 0;
        FIPprotocol = 0;
    }
    FLastConnect = LastConnect{FServer, FListenerPort};
}

void TRPCLinkor::OpenConnection() {
    const SigningOn guard;
    QString address;
    int port = 0;
    PrepareConnection(address, port);
    const int socket = FTransport->NetworkConnect(FDebugMode, address, port, FRPCTimeLimit);
    if (!FTransport->IsConnected) {
        // The server answered the handshake with "(connection lost)" and the
        // socket is closed already: there is nothing to sign on to.
        throw MakeLinkorError(QStringLiteral("connection lost"), SocketCode::ConnectionReset);
    }
    SignOnConnection(socket);
}

void TRPCLinkor::PrepareConnection(QString& address, int& port) {
    if (FDebugMode) {
        CurrentComponentSignon().ShowMessage(DebugInstructions);
    }
    ReadSecureOptions(*this);
    address = FServer;
    port = FListenerPort;
    TlsSettings tls = Tls();
    if (FUseSecureConnection != TSecure::secureNone) {
        OpenSSHTunnel(*this, address, port);
        // The certificate names the server, not the tunnel's loopback end.
        if (tls.peerName.isEmpty()) {
            tls.peerName = FServer;
        }
    } else {
        // A plain connection is not encrypted, whatever the one before was.
        FIPsecSecurity = 0;
    }
    FTransport->Tls = tls;
}

void TRPCLinkor::SignOnConnection(int socket) {
    BlockingCalls blocking;
    SignOnConnectionSteps(socket, blocking).RunBlocking();
}

CallSteps<void> TRPCLinkor::SignOnConnectionSteps(int socket, CallRunner& runner) {
    FSocket = socket;
    // The tunnel is this connection's from now on, shared with whoever rides on it.
    TunnelProgram::BindTo(FSocket);
    if (runner.Suspends()) {
        co_await CurrentComponentSignon().SignOnSteps(*this, runner);
    } else {
        CurrentComponentSignon().RunSignOn(*this);
    }
    SharedConnections::Add(FSocket, *this);
    FFedoToken.clear();
    if (FContextor != nullptr && SharedContextToken().isEmpty()) {
        HandOverToSharedContext();
    }
    FKeepAlive.Start();
    if (runner.Suspends()) {
        co_await CreateContextSteps(QString(), runner);
    } else {
        CreateContext(QString());
    }
}

bool TRPCLinkor::BeginEventLoopConnect(QString& address, int& port) {
    if (FConnected || FConnecting || FLoading || signingOn) {
        return false;
    }
    if (FSocket != 0 && SharedConnections::UsersOf(FSocket) > 0) {
        return false;
    }
    NoteConnectTarget();
    FConnecting = true;
    FSocket = 0;
    // No other sign-on starts while this session is being opened.
    signingOn = true;
    try {
        PrepareConnection(address, port);
    } catch (...) {
        AbandonEventLoopConnect();
        throw;
    }
    return true;
}

void TRPCLinkor::FinishEventLoopConnect(int socket, EventLoopCalls& runner,
                                        std::function<void(const std::exception_ptr&)> ended) {
    // The sign-on started by Begin goes on until the steps have ended.
    runner.Run(SignOnConnectionSteps(socket, runner),
               [this, ended = std::move(ended)](const std::exception_ptr& signOnFailure) {
                   std::exception_ptr failure = signOnFailure;
                   if (!failure) {
                       try {
                           FConnecting = false;
                           SetConnectedState(true);
                           MarkSecureCaption(true);
                       } catch (...) {
                           failure = std::current_exception();
                       }
                   }
                   if (failure) {
                       AbandonConnect(true);
                   }
                   EndSigningOn();
                   ended(failure);
               });
}

void TRPCLinkor::AbandonEventLoopConnect() {
    EndSigningOn();
    FConnecting = false;
    FSocket = 0;
    // A tunnel started for this connect and not yet bound to a connection.
    TunnelProgram::TerminateUnbound();
    SetConnectedState(false);
}

void TRPCLinkor::AbandonEventLoopSignOn() {
    AbandonConnect(true);
    EndSigningOn();
}

bool TRPCLinkor::WaitsForAnotherSignOn() const {
    const bool rejoins = FSocket != 0 && SharedConnections::UsersOf(FSocket) > 0;
    return signingOn && !FConnecting && !rejoins;
}

void TRPCLinkor::AfterSignOn(std::function<void()> wake) {
    waitingForSignOn.push_back(std::move(wake));
}

void TRPCLinkor::AbandonConnect(bool openedHere) {
    FKeepAlive.Stop();
    SharedConnections::Remove(*this, FSocket);
    if (openedHere) {
        // Only the tunnel this connect made: another component's stays.
        FTransport->NetworkDisconnect(FSocket);
        TunnelProgram::TerminateUnbound();
        if (FSocket != 0) {
            TunnelProgram::Terminate(FSocket);
        }
    }
    FSocket = 0;
    SetConnectedState(false);
    FConnecting = false;
}

void TRPCLinkor::Disconnect() {
    SetConnectedState(false);
    FKeepAlive.Stop();
    if (SharedConnections::Remove(*this, FSocket)) {
        return;
    }
    if (FSocket != 0 && !FTransport->IsConnected) {
        // The last one out of a connection that another component opened
        // closes it in that component's stead.
        FTransport->IsConnected = true;
    }
    const int socket = FSocket;
    FTransport->NetworkDisconnect(FSocket);
    FSocket = 0;
    // The last user of the connection ends its tunnel.
    if (socket != 0 && TunnelProgram::Recorded(socket)) {
        TunnelProgram::Terminate(socket);
        MarkSecureCaption(false);
    }
}

void TRPCLinkor::MarkSecureCaption(bool secure) {
    // The owner's caption is its "windowTitle" property, read without the
    // windows layer; owners without one are left alone.
    QObject* owner = parent();
    if (owner == nullptr || (secure && !TunnelProgram::Recorded(FSocket))) {
        return;
    }
    const QVariant title = owner->property("windowTitle");
    if (!title.isValid()) {
        return;
    }
    QString caption = title.toString();
    if (secure && !caption.contains(SecureCaptionMark)) {
        owner->setProperty("windowTitle", caption + SecureCaptionSuffix);
    } else if (!secure && caption.contains(SecureCaptionMark)) {
        caption.chop(SecureCaptionSuffix.size());
        owner->setProperty("windowTitle", caption);
    }
}
