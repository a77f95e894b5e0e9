#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ReadNotifier.h"
#include "linkor/wire/ReplyBytes.h"
#include "linkor/wire/ReplyReader.h"

class TParams;
class TZQRWinsock;

// One request and its reply on a session's socket, carried by the event
// loop: the request goes out with one send, and the reply is read whenever
// the socket has bytes, fed into the reply reader; nothing here waits. The
// rules are those of the blocking exchange: a given-up reply is read away
// first, "U411" sends the request again, a report of the server fails.
// One exchange serves a connection for its life, one request at a time:
// the notifier and the timer are made once. A callback is the last thing a
// step does, so it may start the next request or delete the exchange.
class AsyncExchange : public QObject {
  public:
    using Done = std::function<void(ReplyBytes data)>;
    using Failed = std::function<void(const ELinkorError& error)>;
    using Progress = std::function<void(qint64 bytesReceived)>;

    AsyncExchange(TZQRWinsock& session, int socket);
    ~AsyncExchange() override;

    void OnDone(Done done) { done_ = std::move(done); }
    void OnFailed(Failed failed) { failed_ = std::move(failed); }
    void OnProgress(Progress progress) { progress_ = std::move(progress); }

    int Socket() const { return socket_; }
    // What the wire trace names the next request by, when the trace is on;
    // the parameters must outlive the request's start.
    void TraceAs(const QString& name, const QString& version, TParams* parameters);

    // Sends the request at once (after reading away a given-up reply); every
    // outcome comes later, from the event loop, also a send that failed.
    void Start(QByteArray message, std::chrono::milliseconds limit);
    // The last request's bytes, once its reply is whole: their storage
    // serves the next request.
    QByteArray TakeRequest() { return stage_ == Stage::Idle ? std::move(message_) : QByteArray(); }
    // Ends the exchange at once, without a word to anyone, and stops
    // watching the socket (also between requests, before it is closed). A reply that was
    // asked for may still come: the session gives the connection up, so that
    // nothing is ever read out of step; the owner drops it.
    void Abort();
    bool Running() const { return stage_ != Stage::Idle; }
    // The request is out and its reply not yet whole.
    bool OnTheWire() const { return stage_ == Stage::Drain || stage_ == Stage::Reply; }

  private:
    enum class Stage { Idle, Drain, Reply };

    void StartDrain();
    // Sends the request; false when that failed (and was reported).
    bool Send();
    void Readable();
    // Reads what the socket holds now; false when the exchange ended.
    bool ReadAvailable();
    bool DrainReceived(qsizetype n);
    bool ReplyReceived(qsizetype n, bool intoBlock);
    // Reports the whole reply; true when the request went out again instead.
    bool ReplyComplete();
    using Clock = std::chrono::steady_clock;

    // The present stage ends at `end`: the timer is started only when it is
    // not running already or would fire too late.
    void ArmDeadline(Clock::time_point end, Clock::time_point now);
    // A timer left running from an earlier request may fire before this
    // one's limit: it is armed again for the rest.
    void DeadlineTimerFired();
    void TimeLimitPassed();
    void Fail(const ELinkorError& error);
    // The session's own error for a failing step (code 0: the socket's).
    void FailStep(const QString& action, int code);
    void Stop();
    void Report(const ELinkorError& error);
    std::chrono::milliseconds TraceTook() const;

    TZQRWinsock& session_;
    int socket_;
    QByteArray message_;
    std::chrono::milliseconds limit_;
    Stage stage_ = Stage::Idle;
    int attempt_ = 0;
    std::optional<ReplyReader> reader_;
    qint64 received_ = 0;
    ReadNotifier notifier_;
    QTimer deadline_;
    Clock::time_point stageEnd_;
    Clock::time_point timerFiresAt_;
    Done done_;
    Failed failed_;
    Progress progress_;
    // Set while Start runs: a failure found then is reported from the event
    // loop, after the caller has returned.
    bool starting_ = false;
    QString traceName_;
    std::chrono::steady_clock::time_point traceStart_;
    // Counts requests and aborts, so that a posted failure is dropped when
    // its request has ended since.
    unsigned generation_ = 0;
};
