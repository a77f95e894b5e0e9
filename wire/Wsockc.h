#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "linkor/wire/CallMessageStart.h"
#include "linkor/wire/MessageEncoding.h"
#include "linkor/wire/ReplyBytes.h"
#include "linkor/wire/RequestBuffer.h"
#include "linkor/wire/TlsSettings.h"

class ELinkorError;
class TParams;

// The timing of the exchange in progress, shared by every session of the
// process: NetError reads it to tell a time-out from other failures.
struct CallTiming {
    static int CallTimeLimit;  // seconds; 0 means no limit
    static std::chrono::steady_clock::time_point CallStartTime;
    static bool CallPending;
};

// How long opening a session may take, whichever way it is opened.
namespace SessionLimits {
// The TCP connect, for all of a name's addresses together.
inline constexpr auto Connect = std::chrono::seconds(5);
// The TLS handshake, and the session's own handshake after it.
inline constexpr int HandshakeSeconds = 30;
}  // namespace SessionLimits

// The client's end of one TCP connection to the server's listener: the
// handshake, one request and one reply per call, and the good-bye.
class TZQRWinsock {
  public:
    TZQRWinsock();

    int CountWidth() const { return FCountWidth; }
    // The start of the last call message composed for this connection.
    CallMessageStart& LastCallStart() { return callStart_; }

    // Opens a session; returns the socket handle, also when the handshake was
    // answered with "(connection lost)" (IsConnected then stays clear).
    int NetworkConnect(bool ForegroundM, const QString& Server, int ListenerPort, int TimeOut);
    // Closes the session with the good-bye; failures of the good-bye are swallowed.
    void NetworkDisconnect(int hSocket);

    // One call: the reply data, with the two segments in Sec and App.
    QString tCall(int hSocket, const QString& api, const QString& apVer, TParams* Parameters,
                  QString& Sec, QString& App, int TimeOut);
    // The same call with the reply data as bytes, for the caller to decode
    // into what it needs; with `decoding`, a long reply is decoded as it
    // arrives instead (while the wire trace is off; see ReplyBytes).
    ReplyBytes tCallBytes(int hSocket, const QString& api, const QString& apVer,
                          TParams* Parameters, QString& Sec, QString& App, int TimeOut,
                          const ArrivalDecoding* decoding = nullptr);
    // Sends a composed message (with the "U411" resends) and reads the reply data.
    QString NetCall(int hSocket, const QByteArray& imsg);
    ReplyBytes NetCallBytes(int hSocket, const QByteArray& imsg,
                            const ArrivalDecoding* decoding = nullptr);

    int NetStart(bool ForegroundM, const QString& Server, int ListenerPort, int& hSocket);
    void NetStop(int hSocket);

    // A reply was given up after a time-out (or an interrupted call) on this
    // connection and has not been read away since: whatever waits on the
    // connection now waits a second at most.
    bool Stalled() const { return xFlush || givenUp_; }
    // Takes over another session's state of the same socket's replies (a
    // component riding on a connection carries it in and back out).
    void AdoptReplyState(const TZQRWinsock& other);

    // Raises the ELinkorError for a failing step; ErrType 0 takes the socket
    // library's last error (or 10060 after the call's time limit).
    [[noreturn]] void NetError(const QString& Action, int ErrType);

    int FCountWidth = DefaultCountWidth;
    bool xFlush = false;
    int SocketError = 0;
    QString SecuritySegment;
    QString ApplicationSegment;
    bool IsConnected = false;
    int IPprotocol = 0;
    // The TLS settings of the next connect; unset, the process's.
    std::optional<TlsSettings> Tls;

  private:
    // The exchange driven by the event loop keeps this session's reply state
    // as the blocking one does.
    friend class AsyncExchange;
    friend class AsyncConnect;

    // Encrypts the connection when the TLS settings ask for it; raises
    // ELinkorError 20009 saying why a handshake failed.
    void StartTlsWhenAsked(int hSocket, const QString& Server, int ListenerPort);
    // The settings of a new connection's TLS handshake, when it has one.
    std::optional<TlsSettings> TlsForConnect() const;
    // A failed TLS handshake with the server, as raised.
    ELinkorError TlsFailure(const QString& Server, int ListenerPort, const QString& problem);

    // One receive buffer for the session's life, made on first use.
    char* ReceiveBuffer();
    // Reads away the reply given up after a time-out; false when its end
    // does not come within a second.
    bool DrainAbandonedReply(int hSocket);
    // NetCall, with the exchange written to the wire trace when it is on.
    ReplyBytes TracedNetCall(int hSocket, const QByteArray& message, const QString& name,
                             const QString& version = QString(), TParams* parameters = nullptr);
    void Stop(int hSocket, bool stalled);
    void SayGoodBye(int hSocket, bool stalled);

    std::unique_ptr<char[]> receiveBuffer_;
    // The first receive of a reply goes here, so that the reply's data can
    // keep the bytes without a copy; while a reply still holds it, a new one
    // is made.
    QByteArray replyBlock_;
    // The last call's message, its storage reused for the next one.
    RequestBuffer request_;
    CallMessageStart callStart_;
    // The last short reply text tCall handed out; its storage takes the
    // next one's when the caller no longer shares it.
    QString text_;
    // The given-up reply never ended: the connection carries nothing more.
    bool givenUp_ = false;
};
