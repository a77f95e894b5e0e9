#include "linkor/wire/Wsockc.h"

#include <memory>

#include "linkor/base/AnsiCodePage.h"
#include "linkor/base/WaitCursor.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/ReplyReader.h"
#include "linkor/wire/ServerProcedures.h"
#include "linkor/wire/SocketLayer.h"
#include "linkor/wire/TlsChannel.h"
#include "linkor/wire/TlsSettings.h"
#include "linkor/wire/WireTrace.h"

int CallTiming::CallTimeLimit = 0;
std::chrono::steady_clock::time_point CallTiming::CallStartTime;
bool CallTiming::CallPending = false;

namespace {

constexpr qsizetype ReceiveBufferSize = 32767;
// A reply text up to this many characters is decoded into the string kept
// from the last tCall when the caller has let go of it.
constexpr qsizetype RecycledTextChars = 4096;
constexpr int MaxSendAttempts = 4;
// How long anything waits on a connection whose reply was given up.
constexpr int StalledWaitSeconds = 1;
constexpr int MaxDrainReceives = 1 << 16;
const QByteArray IncompleteRead = QByteArrayLiteral("U411");
const QString Accepted = QStringLiteral("accept");
const QString HandshakeLost = QStringLiteral("(connection lost)");
constexpr char ServerErrorMark = '\x18';
constexpr int HandshakeLostResult = 10002;

// One second as a fraction of a day, as the time-out rule counts it.
constexpr double DaysPerSecond = 1.1574e-5;
constexpr double MillisecondsPerDay = 86'400'000.0;

// Whether the wire trace is on; the category is looked up once.
bool WireTraceOn() {
    static const QLoggingCategory& category = lcWire();
    return category.isDebugEnabled();
}

// The day fraction makes a second slightly short: a limit of 30 gives 30 * 1.1574e-5 * 86400000 =
// 29999.808 ms. A limit of 0 ends at the start time, so callers must test for "no limit"
// themselves.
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

std::optional<TlsSettings> TZQRWinsock::TlsForConnect() const {
    TlsSettings settings = Tls ? *Tls : ActiveTlsSettings();
    if (!settings.enabled) {
        return std::nullopt;
    }
    return settings;
}

ELinkorError TZQRWinsock::TlsFailure(const QString& Server, int ListenerPort,
                                     const QString& problem) {
    SetDefaultCursor();
    const QString action = QStringLiteral("TLS handshake with %1:%2").arg(Server).arg(ListenerPort);
    const QString mnemonic = problem.at(0).toUpper() + problem.mid(1) + QLatin1Char('.');
    return ELinkorError(ComposeErrorMessage(action, mnemonic), action,
                        LinkorCode::TlsHandshakeFailed, mnemonic);
}

void TZQRWinsock::StartTlsWhenAsked(int hSocket, const QString& Server, int ListenerPort) {
    const std::optional<TlsSettings> settings = TlsForConnect();
    if (!settings) {
        return;
    }
    const QString problem = TlsChannel::StartClient(
        hSocket, *settings, settings->peerName.isEmpty() ? Server : settings->peerName,
        std::chrono::steady_clock::now() + std::chrono::seconds(SessionLimits::HandshakeSeconds));
    if (!problem.isEmpty()) {
        throw TlsFailure(Server, ListenerPort, problem);
    }
}

char* TZQRWinsock::ReceiveBuffer() {
    if (!receiveBuffer_) {
        // Left uninitialised: every byte is written by a receive before it is read.
        receiveBuffer_ = std::make_unique_for_overwrite<char[]>(ReceiveBufferSize);
    }
    return receiveBuffer_.get();
}

// Throws in every case. A positive ErrType is reported as it stands; 0 asks for the cause to be
// found here, and a negative one is reported as code 0 without a search.
void TZQRWinsock::NetError(const QString& Action, int ErrType) {
    SetDefaultCursor();
    int code = ErrType > 0 ? ErrType : 0;
    if (ErrType == 0) {
        // The call's own limit is tested before the socket's last error, so a wait that ran out is
        // reported as a time-out whatever the socket says.
        if (CallTiming::CallPending && CallTiming::CallTimeLimit > 0 &&
            std::chrono::steady_clock::now() > LimitEnd()) {
            code = SocketCode::TimedOut;
        }
        if (code == 0) {
            code = SocketLayer::LastSocketError();
        }
        if (code == SocketCode::Interrupted || code == SocketCode::TimedOut) {
            // The reply may still arrive after this call has ended, so the next call has to drain
            // it first. Codes passed in by the caller do not set this.
            xFlush = true;
        }
    }
    throw MakeLinkorError(Action, code);
}

int TZQRWinsock::NetworkConnect(bool ForegroundM, const QString& Server, int ListenerPort, int) {
    xFlush = false;
    givenUp_ = false;
    IsConnected = false;
    int hSocket = SocketLayer::ComponentHandle(SocketLayer::InvalidHandle);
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
    if (!SocketLayer::Connect(socket.handle, server.addresses, SessionLimits::Connect, local,
                              remote)) {
        NetError(QStringLiteral("WSAConnectByName"), 0);
    }
    StartTlsWhenAsked(socket.handle, Server, ListenerPort);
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

    hSocket = SocketLayer::ComponentHandle(socket.handle);
    CallTiming::CallTimeLimit = SessionLimits::HandshakeSeconds;
    const QString reply =
        TracedNetCall(hSocket, BuildConnectCommand(localAddress, localName, FCountWidth),
                      SessionCommand::Connect)
            .TakeText(codePage);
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
    ReplyBytes data = tCallBytes(hSocket, api, apVer, Parameters, Sec, App, TimeOut);
    if (data.IsEmpty()) {
        return QString();
    }
    if (data.Size() > RecycledTextChars) {
        text_.clear();
        return data.TakeText(AnsiCodePage::Active());
    }
    data.TakeTextInto(text_, AnsiCodePage::Active());
    return text_;
}

ReplyBytes TZQRWinsock::tCallBytes(int hSocket, const QString& api, const QString& apVer,
                                   TParams* Parameters, QString& Sec, QString& App, int TimeOut,
                                   const ArrivalDecoding* decoding) {
    CallTiming::CallTimeLimit = TimeOut;
    ScopedWaitCursor waitCursor(api != ServerProcedure::ImHere);
    QByteArray& request = request_.ForNextMessage();
    BuildParInto(request, api, apVer, Parameters, FCountWidth, &callStart_);
    ReplyBytes data = WireTraceOn() ? TracedNetCall(hSocket, request, api, apVer, Parameters)
                                    : NetCallBytes(hSocket, request, decoding);
    // Mostly both empty, which needs no assignment.
    if (!Sec.isNull() || !SecuritySegment.isNull()) {
        Sec = SecuritySegment;
    }
    if (!App.isNull() || !ApplicationSegment.isNull()) {
        App = ApplicationSegment;
    }
    return data;
}

ReplyBytes TZQRWinsock::TracedNetCall(int hSocket, const QByteArray& message, const QString& name,
                                      const QString& version, TParams* parameters) {
    if (!WireTraceOn()) {
        return NetCallBytes(hSocket, message);
    }
    qCDebug(lcWire).noquote() << WireTrace::Request(name, version, parameters);
    const auto start = std::chrono::steady_clock::now();
    const auto took = [&start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    };
    try {
        ReplyBytes data = NetCallBytes(hSocket, message);
        qCDebug(lcWire).noquote() << WireTrace::Reply(name, SecuritySegment, ApplicationSegment,
                                                      AnsiCodePage::Active().Decode(data.Joined()),
                                                      took());
        return data;
    } catch (const ELinkorError& error) {
        qCDebug(lcWire).noquote() << WireTrace::Failure(name, error.Message(), took());
        throw;
    }
}

void TZQRWinsock::AdoptReplyState(const TZQRWinsock& other) {
    xFlush = other.xFlush;
    givenUp_ = other.givenUp_;
}

// Reads and throws away the late reply to a call that timed out. True means that its end was seen
// and the connection can be used again; a time-out, an error or a closed connection gives false.
bool TZQRWinsock::DrainAbandonedReply(int hSocket) {
    char* const buffer = ReceiveBuffer();
    const int keptLimit = CallTiming::CallTimeLimit;
    CallTiming::CallTimeLimit = 0;
    StartExchange();
    // One end for the whole loop, not for each receive, so a server that trickles bytes cannot
    // stretch the wait.
    const auto drainEnd = CallTiming::CallStartTime + std::chrono::seconds(StalledWaitSeconds);
    bool ended = false;
    for (int round = 0; round < MaxDrainReceives && !ended; ++round) {
        const qsizetype n =
            SocketLayer::Receive(hSocket, buffer, ReceiveBufferSize, false, drainEnd);
        if (n <= 0) {
            break;
        }
        // The end mark counts as the last byte of a receive; data that stops elsewhere means that
        // more is to come.
        ended = buffer[n - 1] == EndOfMessage;
    }
    CallTiming::CallTimeLimit = keptLimit;
    return ended;
}

QString TZQRWinsock::NetCall(int hSocket, const QByteArray& imsg) {
    return NetCallBytes(hSocket, imsg).TakeText(AnsiCodePage::Active());
}

ReplyBytes TZQRWinsock::NetCallBytes(int hSocket, const QByteArray& imsg,
                                     const ArrivalDecoding* decoding) {
    if (givenUp_) {
        NetError(QStringLiteral("connection lost"), SocketCode::ConnectionAborted);
    }
    if (xFlush) {
        // The given-up reply must not be taken for this call's. A server that
        // has not finished it within a second is not answering this
        // connection: the call fails at once instead of waiting a limit again.
        const bool drained = DrainAbandonedReply(hSocket);
        xFlush = false;
        if (!drained) {
            givenUp_ = true;
            NetError(QStringLiteral("connection lost"), SocketCode::ConnectionAborted);
        }
    }
    // What is left of the reply of a call that ended early, and bytes a
    // server sent unasked after a finished reply, must not be taken for this
    // call's reply.
    SocketLayer::DiscardPending(hSocket);

    char* const buffer = ReceiveBuffer();
    if (!replyBlock_.isDetached()) {
        replyBlock_ = QByteArray(ReceiveBufferSize, Qt::Uninitialized);
    }
    const AnsiCodePage& codePage = AnsiCodePage::Active();
    for (int attempt = 1; attempt <= MaxSendAttempts; ++attempt) {
        StartExchange();
        if (!SocketLayer::SendAll(hSocket, imsg)) {
            NetError(QStringLiteral("send"), 0);
        }
        const bool unbounded = CallTiming::CallTimeLimit <= 0;
        const auto deadline = LimitEnd();
        // The clock was read just before the send; the first wait need not read it again.
        auto now = CallTiming::CallStartTime;
        ReplyReader reader;
        if (decoding != nullptr) {
            // A server's error report stays bytes, to be read as text.
            reader.DecodeOnArrival(*decoding, ServerErrorMark);
        }
        while (reader.CurrentStatus() == ReplyReader::Status::NeedMore) {
            // Until the data holds the block, receives go into it; after
            // that, straight into the data's next block.
            const bool intoBlock = replyBlock_.isDetached();
            char* const space = intoBlock ? nullptr : reader.DataSpace(ReceiveBufferSize);
            char* const into = intoBlock ? replyBlock_.data() : space ? space : buffer;
            const qsizetype n =
                SocketLayer::Receive(hSocket, into, ReceiveBufferSize, unbounded, deadline, now);
            now = {};
            if (n < 0) {
                NetError(QStringLiteral("recv"), 0);
            }
            if (n == 0) {
                // The server closed the connection: its own error, not the
                // last one some other socket of this thread left behind.
                NetError(QStringLiteral("connection lost"), SocketCode::ConnectionReset);
            }
            const ReplyReader::Status status = intoBlock ? reader.Feed(replyBlock_, n)
                                               : space   ? reader.FeedDataSpace(n)
                                                         : reader.Feed(QByteArrayView(buffer, n));
            if (status == ReplyReader::Status::TooLarge) {
                NetError(QStringLiteral("recv"), SocketCode::MessageTooLong);
            }
        }
        CallTiming::CallPending = false;
        // Mostly both empty, as they were after the last call: nothing to assign.
        if (!reader.SecuritySegment().isEmpty() || !SecuritySegment.isNull()) {
            SecuritySegment = codePage.Decode(reader.SecuritySegment());
        }
        if (!reader.ApplicationSegment().isEmpty() || !ApplicationSegment.isNull()) {
            ApplicationSegment = codePage.Decode(reader.ApplicationSegment());
        }
        if (reader.ApplicationSegment() != IncompleteRead) {
            ReplyBytes data = reader.TakeData();
            if (!data.IsEmpty() && data.First() == ServerErrorMark) {
                const QByteArray report = data.Joined();
                NetError(codePage.Decode(report.constData() + 1, report.size() - 1),
                         LinkorCode::ServerError);
            }
            return data;
        }
    }
    NetError(QStringLiteral("Repeated Incomplete Reads on the server"),
             LinkorCode::RepeatedIncompleteReads);
}

void TZQRWinsock::NetworkDisconnect(int hSocket) {
    // A long message's storage is kept for the next call, not past the session.
    request_.Release();
    const bool stalled = Stalled();
    xFlush = false;
    if (!IsConnected) {
        givenUp_ = false;
        return;
    }
    try {
        Stop(hSocket, stalled);
    } catch (const ELinkorError&) {
        // Stop closed the socket on its way out; a second close could hit
        // a handle that the system has given to someone else since.
        IsConnected = false;
        SocketError = SocketLayer::ReleaseLibrary() ? 0 : SocketLayer::LastSocketError();
    }
    xFlush = false;
    givenUp_ = false;
}

// Unlike NetworkDisconnect, this lets errors reach the caller and does not reset the flags of the
// last call.
void TZQRWinsock::NetStop(int hSocket) {
    Stop(hSocket, Stalled());
}

void TZQRWinsock::SayGoodBye(int hSocket, bool stalled) {
    // A call on such a connection would throw at once, so nothing is sent and the close goes on.
    if (givenUp_) {
        return;
    }
    if (!stalled) {
        TracedNetCall(hSocket, BuildByeCommand(FCountWidth), SessionCommand::Bye);
        return;
    }
    // After a time-out the good-bye is a courtesy to a server that may not
    // answer: it is not worth another whole limit.
    struct RestoreLimit {
        int limit;
        ~RestoreLimit() { CallTiming::CallTimeLimit = limit; }
    } restoreLimit{CallTiming::CallTimeLimit};
    // Otherwise the call below would first spend up to a second on draining and, if that failed,
    // not send the good-bye. Leftover bytes that have already arrived are still discarded through
    // replyUnfinished_.
    xFlush = false;
    CallTiming::CallTimeLimit = StalledWaitSeconds;
    TracedNetCall(hSocket, BuildByeCommand(FCountWidth), SessionCommand::Bye);
}

void TZQRWinsock::Stop(int hSocket, bool stalled) {
    if (!IsConnected) {
        return;
    }
    ScopedWaitCursor waitCursor;
    if (hSocket == 0) {
        return;
    }
    if (hSocket != SocketLayer::ComponentHandle(SocketLayer::InvalidHandle)) {
        // The socket is closed whatever the good-bye meets.
        struct CloseOnExit {
            int handle;
            ~CloseOnExit() { SocketLayer::Close(handle); }
        } closeOnExit{hSocket};
        SayGoodBye(hSocket, stalled);
        if (!SocketLayer::SetLingerZero(hSocket)) {
            NetError(QStringLiteral("setsockopt (connect)"), 0);
        }
    }
    if (!SocketLayer::ReleaseLibrary()) {
        NetError(QStringLiteral("WSACleanup"), 0);
    }
    IsConnected = false;
}
