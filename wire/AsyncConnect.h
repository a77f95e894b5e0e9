#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "linkor/wire/SocketLayer.h"

class AsyncExchange;
class ELinkorError;
class TZQRWinsock;

// Opens a session as NetworkConnect does, carried by the event loop: the
// name resolution, the TCP connect within its limit, the TLS handshake (when
// the settings ask for one) within its own, and the session's handshake each
// end in a later turn, so that nothing here waits.
// A callback is the last thing a step does, so it may delete the connect.
class AsyncConnect : public QObject {
  public:
    enum class Step { Idle, Resolve, Connect, Tls, Handshake };

    // How a host name becomes addresses. The resolver calls `answer` once,
    // on the thread that asked, or never; `found` false leaves the socket
    // library's error number in `error`.
    using Answer =
        std::function<void(bool found, const SocketLayer::Resolution& resolution, int error)>;
    using Resolver = std::function<void(const QByteArray& host, int port, Answer answer)>;
    // Replaces the resolver for the whole process (tests); empty restores
    // the system's, which asks on a pooled thread unless the host is an
    // address already.
    static void InstallResolver(Resolver resolver);

    using Connected = std::function<void(int socket)>;
    using Failed = std::function<void(const ELinkorError& error)>;

    AsyncConnect(TZQRWinsock& session, QString server, int port);
    ~AsyncConnect() override;

    void OnConnected(Connected connected) { connected_ = std::move(connected); }
    void OnFailed(Failed failed) { failed_ = std::move(failed); }

    // Starts the connect; every outcome comes later, from the event loop.
    void Start();
    // Ends the connect at once, without a word, closing what it opened.
    void Abort();
    Step CurrentStep() const { return step_; }

  private:
    void Resolved(bool found, const SocketLayer::Resolution& resolution, int error);
    // Tries the next address; false when none is left (and that was reported).
    bool ConnectNext();
    void Writable();
    void LimitPassed();
    void StartTls();
    void ContinueTls();
    // Watches the socket for what the TLS handshake waits for.
    void WatchFor(QSocketNotifier::Type type);
    void DropNotifier();
    void Handshake();
    void HandshakeDone(const QString& reply);
    void DropHandshake();
    void FailStep(const QString& action, int code);
    void Fail(const ELinkorError& error);
    void CloseSocket();

    TZQRWinsock& session_;
    QString server_;
    int port_;
    Step step_ = Step::Idle;
    std::vector<SocketLayer::Address> addresses_;
    std::size_t next_ = 0;
    SocketLayer::Handle socket_ = SocketLayer::InvalidHandle;
    SocketLayer::Address local_;
    SocketLayer::Address remote_;
    bool libraryStarted_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    // The limit of the step under way: the TCP connect's, then the TLS
    // handshake's.
    QTimer limit_;
    std::unique_ptr<AsyncExchange> handshake_;
    // Shared with a resolver's pending answer, which is dropped once this
    // connect has ended.
    std::shared_ptr<int> attempt_ = std::make_shared<int>(0);
    Connected connected_;
    Failed failed_;
};
