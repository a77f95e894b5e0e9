#include "wire/Wsockc.h"

#include <memory>

#include "wire/AnsiCodePage.h"
#include "wire/ELinkorError.h"
#include "wire/ErrorTable.h"
#include "wire/ReplyReader.h"
#include "wire/ServerProcedures.h"
#include "wire/SocketLayer.h"
#include "wire/WaitCursor.h"

int CallTiming::CallTimeLimit = 0;
std::chrono::steady_clock::time_point CallTiming::CallStartTime;
bool CallTiming::CallPending = false;

namespace {

constexpr qsizetype ReceiveBufferSize = 32767;
constexpr int HandshakeTimeLimit = 30;
constexpr int MaxSendAttempts = 4;
constexpr auto ConnectByNameLimit = std::chrono::seconds(5);
const QByteArray IncompleteRead = QByteArrayLiteral("U411");
const QString Accepted = QStringLiteral("accept");
const QString HandshakeLost = QStringLiteral("(connection lost)");
constexpr char ServerErrorMark = '\x18';
constexpr int HandshakeLostResult = 10002;

// One second as a fraction of a day, as the time-out rule counts it.
constexpr double DaysPerSecond = 1.1574e-5;
constexpr double MillisecondsPerDay = 86'400'000.0;

std::chrono::steady_clock::time_point LimitEnd() {
    const auto limit = std::chrono::duration<double, std::milli>(
        CallTiming::CallTimeLimit * DaysPerSecond * MillisecondsPerDay);
    return CallTiming::CallStartTime +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
}

void StartExchange() {
    CallTiming::CallPending = true;
    CallTiming::CallStartTime = std::chrono::steady_clock::now();
}

}  // namespace

TZQRWinsock::TZQRWinsock() = default;

char* TZQRWinsock::ReceiveBuffer() {
    if (!receiveBuffer_) {
        // Left uninitialised: every byte is written by a receive before it is read.
        receiveBuffer_ = std::make_unique_for_overwrite<char[]>(ReceiveBufferSize);
    }
    return receiveBuffer_.get();
}

void TZQRWinsock::NetError(const QString& Action, int ErrType) {
    SetDefaultCursor();
    int code = ErrType > 0 ? ErrType : 0;
    if (ErrType == 0) {
        if (CallTiming::CallPending && CallTiming::CallTimeLimit > 0 &&
            std::chrono::steady_clock::now() > LimitEnd()) {
            code = SocketCode::TimedOut;
        }
        if (code == 0) {
            code = SocketLayer::LastSocketError();
        }
        if (code == SocketCode::Interrupted || code == SocketCode::TimedOut) {
            xFlush = true;
        }
    }
    throw MakeLinkorError(Action, code);
}

int TZQRWinsock::NetworkConnect(bool ForegroundM, const QString& Server, int ListenerPort, int) {
    xFlush = false;
    IsConnected = false;
    int hSocket = SocketLayer::InvalidHandle;
    if (NetStart(ForegroundM, Server, ListenerPort, hSocket) == 0) {
        IsConnected = true;
    }
    return hSocket;
}

int TZQRWinsock::NetStart(bool, const QString& Server, int ListenerPort, int& hSocket) {
    ScopedWaitCursor waitCursor;
    IPprotocol = 0;
    if (!SocketLayer::StartLibrary()) {
        NetError(QStringLiteral("WSAStartup"), 0);
    }
    CallTiming::CallPending = false;

    // A socket opened here and not handed over is closed on every failure.
    struct OpenSocket {
        SocketLayer::Handle handle = SocketLayer::InvalidHandle;
        bool handedOver = false;
        ~OpenSocket() {
            if (!handedOver) {
                SocketLayer::Close(handle);
            }
        }
    } socket;

    const AnsiCodePage& codePage = AnsiCodePage::Active();
    SocketLayer::Resolution server;
    if (!SocketLayer::Resolve(codePage.Encode(Server), ListenerPort, server)) {
        NetError(QStringLiteral("getaddrinfo (Server)"), 0);
    }
    socket.handle = SocketLayer::OpenDualStack();
    if (socket.handle == SocketLayer::InvalidHandle) {
        NetError(QStringLiteral("socket"), 0);
    }
    if (!SocketLayer::AllowMappedAddresses(socket.handle)) {
        NetError(QStringLiteral("setsocketopt (Local)"), 0);
    }
    SocketLayer::Address local;
    SocketLayer::Address remote;
    if (!SocketLayer::Connect(socket.handle, server.addresses, ConnectByNameLimit, local, remote)) {
        NetError(QStringLiteral("WSAConnectByName"), 0);
    }
    IPprotocol = SocketLayer::AddressText(remote).contains(QLatin1Char(':')) ? 6 : 4;

    const QString localAddress = SocketLayer::AddressText(local);
    SocketLayer::Resolution client;
    if (!SocketLayer::Resolve(codePage.Encode(localAddress), 0, client)) {
        NetError(QStringLiteral("getaddrinfo (Client)"), 0);
    }
    QString localName = client.canonicalName;
    if (localName.contains(QLatin1Char(':')) && !SocketLayer::HostName(localName)) {
        NetError(QStringLiteral("gethostname (local)"), 0);
    }

    hSocket = socket.handle;
    CallTiming::CallTimeLimit = HandshakeTimeLimit;
    const QString reply =
        NetCall(hSocket, BuildConnectCommand(localAddress, localName, FCountWidth));
    if (reply == HandshakeLost) {
        if (!SocketLayer::SetLingerZero(hSocket)) {
            NetError(QStringLiteral("setsockopt (connect)"), 0);
        }
        SocketLayer::Close(hSocket);
        socket.handedOver = true;
        SocketLayer::ReleaseLibrary();
        return HandshakeLostResult;
    }
    if (reply != Accepted) {
        NetError(QStringLiteral("NetCall"), LinkorCode::ServerError);
    }
    socket.handedOver = true;
    return 0;
}

QString TZQRWinsock::tCall(int hSocket, const QString& api, const QString& apVer,
                           TParams* Parameters, QString& Sec, QString& App, int TimeOut) {
    CallTiming::CallTimeLimit = TimeOut;
    ScopedWaitCursor waitCursor(api != ServerProcedure::ImHere);
    const QString data = NetCall(hSocket, BuildPar(hSocket, api, apVer, Parameters, FCountWidth));
    Sec = SecuritySegment;
    App = ApplicationSegment;
    return data;
}

QString TZQRWinsock::NetCall(int hSocket, const QByteArray& imsg) {
    char* const buffer = ReceiveBuffer();
    if (xFlush) {
        // The abandoned reply is read away, for no longer than the call's own
        // limit, so that it cannot be taken for this call's reply.
        const int keptLimit = CallTiming::CallTimeLimit;
        CallTiming::CallTimeLimit = 0;
        StartExchange();
        const auto drainEnd =
            CallTiming::CallStartTime + std::chrono::seconds(keptLimit > 0 ? keptLimit : 1);
        for (int round = 0; round < 1 << 16; ++round) {
            const qsizetype n =
                SocketLayer::Receive(hSocket, buffer, ReceiveBufferSize, false, drainEnd);
            if (n <= 0 || buffer[n - 1] == EndOfMessage) {
                break;
            }
        }
        xFlush = false;
        CallTiming::CallTimeLimit = keptLimit;
    }
    SocketLayer::DiscardPending(hSocket);

    const AnsiCodePage& codePage = AnsiCodePage::Active();
    for (int attempt = 1; attempt <= MaxSendAttempts; ++attempt) {
        StartExchange();
        if (!SocketLayer::SendAll(hSocket, imsg)) {
            NetError(QStringLiteral("send"), 0);
        }
        const bool unbounded = CallTiming::CallTimeLimit <= 0;
        const auto deadline = LimitEnd();
        ReplyReader reader;
        while (reader.CurrentStatus() == ReplyReader::Status::NeedMore) {
            const qsizetype n =
                SocketLayer::Receive(hSocket, buffer, ReceiveBufferSize, unbounded, deadline);
            if (n < 0) {
                NetError(QStringLiteral("recv"), 0);
            }
            if (n == 0) {
                NetError(QStringLiteral("connection lost"), 0);
            }
            if (reader.Feed(QByteArrayView(buffer, n)) == ReplyReader::Status::TooLarge) {
                NetError(QStringLiteral("recv"), SocketCode::MessageTooLong);
            }
        }
        CallTiming::CallPending = false;
        SecuritySegment = codePage.Decode(reader.SecuritySegment());
        ApplicationSegment = codePage.Decode(reader.ApplicationSegment());
        if (reader.ApplicationSegment() != IncompleteRead) {
            const QByteArray& data = reader.Data();
            if (data.startsWith(ServerErrorMark)) {
                NetError(codePage.Decode(data.constData() + 1, data.size() - 1),
                         LinkorCode::ServerError);
            }
            return codePage.Decode(data);
        }
    }
    NetError(QStringLiteral("Repeated Incomplete Reads on the server"),
             LinkorCode::RepeatedIncompleteReads);
}

void TZQRWinsock::NetworkDisconnect(int hSocket) {
    xFlush = false;
    if (!IsConnected) {
        return;
    }
    try {
        NetStop(hSocket);
    } catch (const ELinkorError&) {
        // NetStop closed the socket on its way out; a second close could hit
        // a handle that the system has given to someone else since.
        IsConnected = false;
        SocketError = SocketLayer::ReleaseLibrary() ? 0 : SocketLayer::LastSocketError();
    }
}

void TZQRWinsock::NetStop(int hSocket) {
    if (!IsConnected) {
        return;
    }
    ScopedWaitCursor waitCursor;
    if (hSocket == 0) {
        return;
    }
    if (hSocket != SocketLayer::InvalidHandle) {
        // The socket is closed whatever the good-bye meets.
        struct CloseOnExit {
            int handle;
            ~CloseOnExit() { SocketLayer::Close(handle); }
        } closeOnExit{hSocket};
        NetCall(hSocket, BuildByeCommand(FCountWidth));
        if (!SocketLayer::SetLingerZero(hSocket)) {
            NetError(QStringLiteral("setsockopt (connect)"), 0);
        }
    }
    if (!SocketLayer::ReleaseLibrary()) {
        NetError(QStringLiteral("WSACleanup"), 0);
    }
    IsConnected = false;
}
