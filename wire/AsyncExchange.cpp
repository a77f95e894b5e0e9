#include "linkor/wire/AsyncExchange.h"

#include "linkor/base/AnsiCodePage.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/MessageEncoding.h"
#include "linkor/wire/SocketLayer.h"
#include "linkor/wire/WireTrace.h"
#include "linkor/wire/Wsockc.h"

namespace {

constexpr qsizetype ReceiveBufferSize = 32767;
constexpr int MaxSendAttempts = 4;
// How long a reply given up before is waited on before the request goes out.
constexpr auto DrainLimit = std::chrono::seconds(1);
// Receives taken in one turn of the event loop; the rest waits for the next
// turn, so that a large reply never holds the loop for long.
constexpr int ReceivesPerTurn = 64;
const QByteArray IncompleteRead = QByteArrayLiteral("U411");
constexpr char ServerErrorMark = '\x18';

}  // namespace

AsyncExchange::AsyncExchange(TZQRWinsock& session, int socket)
    : session_(session), socket_(socket), limit_(0), notifier_(socket, [this] { Readable(); }) {
    // Enabled from the first request on and left so between requests:
    // each switch of a notifier costs the event loop a wake-up.
    notifier_.setEnabled(false);
    deadline_.setSingleShot(true);
    deadline_.setTimerType(Qt::PreciseTimer);
    connect(&deadline_, &QTimer::timeout, this, [this] { DeadlineTimerFired(); });
}

AsyncExchange::~AsyncExchange() {
    Abort();
}

void AsyncExchange::TraceAs(const QString& name, const QString& version, TParams* parameters) {
    traceName_.clear();
    if (lcWire().isDebugEnabled()) {
        traceName_ = name;
        traceStart_ = std::chrono::steady_clock::now();
        qCDebug(lcWire).noquote() << WireTrace::Request(name, version, parameters);
    }
}

void AsyncExchange::Start(QByteArray message, std::chrono::milliseconds limit) {
    if (stage_ != Stage::Idle) {
        return;
    }
    message_ = std::move(message);
    limit_ = limit;
    attempt_ = 0;
    ++generation_;
    starting_ = true;
    if (session_.givenUp_) {
        FailStep(QStringLiteral("connection lost"), SocketCode::ConnectionAborted);
    } else if (session_.xFlush) {
        StartDrain();
    } else {
        Send();
    }
    starting_ = false;
}

void AsyncExchange::StartDrain() {
    stage_ = Stage::Drain;
    const Clock::time_point now = Clock::now();
    ArmDeadline(now + DrainLimit, now);
    if (!notifier_.isEnabled()) {
        notifier_.setEnabled(true);
    }
    Readable();
}

bool AsyncExchange::Send() {
    // As a blocking call does: what is left of an abandoned reply, and bytes
    // sent unasked, are not this call's reply. They may have come while the
    // event loop did not turn, so the notifier cannot vouch for their absence.
    SocketLayer::DiscardPending(socket_);
    ++attempt_;
    CallTiming::CallTimeLimit = int(std::chrono::ceil<std::chrono::seconds>(limit_).count());
    CallTiming::CallPending = true;
    const Clock::time_point now = Clock::now();
    CallTiming::CallStartTime = now;
    if (!SocketLayer::SendAll(socket_, message_)) {
        FailStep(QStringLiteral("send"), 0);
        return false;
    }
    stage_ = Stage::Reply;
    reader_.emplace();
    received_ = 0;
    if (!session_.replyBlock_.isDetached()) {
        session_.replyBlock_ = QByteArray(ReceiveBufferSize, Qt::Uninitialized);
    }
    ArmDeadline(now + limit_, now);
    if (!notifier_.isEnabled()) {
        notifier_.setEnabled(true);
    }
    return true;
}

void AsyncExchange::Readable() {
    if (stage_ == Stage::Idle) {
        // Bytes nobody asked for, or the peer's close: the next request
        // reads them away first; until then, nothing to watch.
        notifier_.setEnabled(false);
        return;
    }
    if (!ReadAvailable()) {
        return;
    }
    if (stage_ == Stage::Reply && received_ > 0 && progress_) {
        progress_(received_);
    }
}

bool AsyncExchange::ReadAvailable() {
    char* const buffer = session_.ReceiveBuffer();
    for (int round = 0; round < ReceivesPerTurn; ++round) {
        const bool intoBlock = stage_ == Stage::Reply && session_.replyBlock_.isDetached();
        // A receive with its deadline now takes only what is there already
        // (TLS included, whose buffered bytes the notifier cannot see).
        const qsizetype n =
            SocketLayer::Receive(socket_, intoBlock ? session_.replyBlock_.data() : buffer,
                                 ReceiveBufferSize, false, SocketLayer::Clock::now());
        if (n < 0 && SocketLayer::LastSocketError() == SocketCode::TimedOut) {
            return true;
        }
        const bool going = stage_ == Stage::Drain ? DrainReceived(n) : ReplyReceived(n, intoBlock);
        if (!going) {
            return false;
        }
        if (stage_ == Stage::Idle) {
            return false;
        }
    }
    // More may be waiting where the notifier cannot see it: look again on
    // the next turn.
    QTimer::singleShot(0, this, [this] {
        if (OnTheWire()) {
            Readable();
        }
    });
    return true;
}

bool AsyncExchange::DrainReceived(qsizetype n) {
    if (n <= 0) {
        // The given-up reply never ends on this connection.
        session_.xFlush = false;
        session_.givenUp_ = true;
        FailStep(QStringLiteral("connection lost"), SocketCode::ConnectionAborted);
        return false;
    }
    if (session_.ReceiveBuffer()[n - 1] != EndOfMessage) {
        return true;
    }
    session_.xFlush = false;
    return Send();
}

bool AsyncExchange::ReplyReceived(qsizetype n, bool intoBlock) {
    if (n < 0) {
        FailStep(QStringLiteral("recv"), 0);
        return false;
    }
    if (n == 0) {
        // The server closed the connection: its own error, not the last one
        // some other socket of this thread left behind.
        FailStep(QStringLiteral("connection lost"), SocketCode::ConnectionReset);
        return false;
    }
    received_ += n;
    const ReplyReader::Status status =
        intoBlock ? reader_->Feed(session_.replyBlock_, n)
                  : reader_->Feed(QByteArrayView(session_.ReceiveBuffer(), n));
    if (status == ReplyReader::Status::TooLarge) {
        FailStep(QStringLiteral("recv"), SocketCode::MessageTooLong);
        return false;
    }
    if (status == ReplyReader::Status::Complete) {
        return ReplyComplete();
    }
    return true;
}

bool AsyncExchange::ReplyComplete() {
    CallTiming::CallPending = false;
    const AnsiCodePage& codePage = AnsiCodePage::Active();
    // Mostly both empty, as they were after the last call: nothing to assign.
    if (!reader_->SecuritySegment().isEmpty() || !session_.SecuritySegment.isNull()) {
        session_.SecuritySegment = codePage.Decode(reader_->SecuritySegment());
    }
    if (!reader_->ApplicationSegment().isEmpty() || !session_.ApplicationSegment.isNull()) {
        session_.ApplicationSegment = codePage.Decode(reader_->ApplicationSegment());
    }
    if (reader_->ApplicationSegment() == IncompleteRead) {
        Stop();
        if (attempt_ >= MaxSendAttempts) {
            FailStep(QStringLiteral("Repeated Incomplete Reads on the server"),
                     LinkorCode::RepeatedIncompleteReads);
            return false;
        }
        return Send();
    }
    ReplyBytes data = reader_->TakeData();
    reader_.reset();
    Stop();
    if (!data.IsEmpty() && data.First() == ServerErrorMark) {
        const QByteArray report = data.Joined();
        FailStep(codePage.Decode(report.constData() + 1, report.size() - 1),
                 LinkorCode::ServerError);
        return false;
    }
    if (!traceName_.isEmpty()) {
        qCDebug(lcWire).noquote() << WireTrace::Reply(traceName_, session_.SecuritySegment,
                                                      session_.ApplicationSegment,
                                                      codePage.Decode(data.Joined()), TraceTook());
        traceName_.clear();
    }
    if (done_) {
        done_(std::move(data));
    }
    return false;
}

void AsyncExchange::TimeLimitPassed() {
    if (stage_ == Stage::Drain) {
        session_.xFlush = false;
        session_.givenUp_ = true;
        FailStep(QStringLiteral("connection lost"), SocketCode::ConnectionAborted);
        return;
    }
    // As after a blocking call's time-out: the late reply is read away before
    // the next request.
    session_.xFlush = true;
    FailStep(QStringLiteral("recv"), SocketCode::TimedOut);
}

void AsyncExchange::Abort() {
    ++generation_;
    // The socket may be closed next: a notifier must not watch it then.
    notifier_.setEnabled(false);
    if (stage_ == Stage::Idle) {
        return;
    }
    if (OnTheWire()) {
        session_.givenUp_ = true;
    }
    Stop();
}

void AsyncExchange::FailStep(const QString& action, int code) {
    try {
        session_.NetError(action, code);
    } catch (const ELinkorError& error) {
        Fail(error);
    }
}

std::chrono::milliseconds AsyncExchange::TraceTook() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 traceStart_);
}

void AsyncExchange::Fail(const ELinkorError& error) {
    Stop();
    if (!traceName_.isEmpty()) {
        qCDebug(lcWire).noquote() << WireTrace::Failure(traceName_, error.Message(), TraceTook());
        traceName_.clear();
    }
    if (!starting_) {
        Report(error);
        return;
    }
    // The caller of Start has not returned yet; it hears of the failure
    // from the event loop, as of every other outcome.
    QTimer::singleShot(0, this, [this, error, generation = generation_] {
        if (generation == generation_) {
            Report(error);
        }
    });
}

void AsyncExchange::Report(const ELinkorError& error) {
    if (failed_) {
        failed_(error);
    }
}

void AsyncExchange::Stop() {
    // The timer may go on running: it finds nothing to do when it fires, and
    // the next request need not start it again.
    stage_ = Stage::Idle;
}

void AsyncExchange::ArmDeadline(Clock::time_point end, Clock::time_point now) {
    stageEnd_ = end;
    if (deadline_.isActive() && timerFiresAt_ <= end) {
        // It fires first and waits out the rest then.
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(end - now);
    deadline_.start(std::max(wait, std::chrono::milliseconds(1)));
    timerFiresAt_ = now + wait;
}

void AsyncExchange::DeadlineTimerFired() {
    if (stage_ == Stage::Idle) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (now < stageEnd_) {
        ArmDeadline(stageEnd_, now);
        return;
    }
    TimeLimitPassed();
}
