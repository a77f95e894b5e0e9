#include "linkor/client/AsyncCallQueue.h"

#include <QTimer>

#include "linkor/base/AnsiCodePage.h"
#include "linkor/base/Exception.h"
#include "linkor/client/EventLoopCalls.h"
#include "linkor/client/Trpcl.h"
#include "linkor/wire/AsyncConnect.h"
#include "linkor/wire/AsyncExchange.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/MessageEncoding.h"
#include "linkor/wire/ServerProcedures.h"
#include "linkor/wire/Wsockc.h"

namespace {

ELinkorError Cancelled(const QString& procedure) {
    const QString action = QStringLiteral("call of %1 cancelled").arg(procedure);
    return MakeLinkorError(action, SocketCode::Interrupted);
}

// What a connect raised, as the error its call fails with.
ELinkorError ConnectFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ELinkorError& error) {
        return error;
    } catch (const Exception& error) {
        return ELinkorError(error.Message(), QStringLiteral("connect"), 0, {});
    } catch (const std::exception& error) {
        return ELinkorError(QString::fromLocal8Bit(error.what()), QStringLiteral("connect"), 0, {});
    } catch (...) {
        return ELinkorError(QStringLiteral("The connect failed for a reason the library does not "
                                           "know; see the program's log."),
                            QStringLiteral("connect"), 0, {});
    }
}

// Results up to this many lines lend their strings to the next call's lines.
constexpr qsizetype RecycledResultLines = 16384;

bool DropsTheConnection(const ELinkorError& error) {
    return (error.Code() >= SocketCode::NetworkDown && error.Code() <= SocketCode::Shutdown) ||
           error.Action() == QStringLiteral("connection lost");
}

}  // namespace

AsyncCallQueue::AsyncCallQueue(TRPCLinkor& component) : component_(component) {
    // A connection closed by any road takes its exchange along, before the
    // socket's number can be given to anything else.
    disconnected_ = QObject::connect(&component_, &TRPCLinkor::connectedChanged, &component_,
                                     [this](bool connected) {
                                         if (!connected) {
                                             DropExchange();
                                         }
                                     });
}

AsyncCallQueue::~AsyncCallQueue() {
    *alive_ = false;
    QObject::disconnect(disconnected_);
    if (connector_) {
        connector_->Abort();
        connector_.reset();
        component_.AbandonEventLoopConnect();
    }
    if (signOn_) {
        EndSignOn();
    }
    exchange_.reset();
    if (running_ && running_->reply) {
        running_->reply->Detach();
    }
    for (Item& item : waiting_) {
        if (item.reply) {
            item.reply->Detach();
        }
    }
}

TRPCLinkorReply* AsyncCallQueue::Enqueue(std::chrono::milliseconds limit) {
    Item item;
    item.procedure = component_.FRemoteProcedure;
    item.version = component_.FRpcVersion;
    item.params = NewParams();
    item.params->Assign(*component_.FParam);
    item.limit = limit;
    // The call has its parameters: the program may fill the next one's now.
    if (component_.FClearParameters) {
        component_.FParam->Clear();
    }
    auto* reply = new TRPCLinkorReply(*this, item.procedure, &component_);
    item.reply = reply;
    if (GoesOutAtOnce()) {
        // What the queue's next turn would do now, without the queue.
        running_ = std::move(item);
        SendRunning();
        return reply;
    }
    waiting_.push_back(std::move(item));
    RunNextLater();
    return reply;
}

bool AsyncCallQueue::GoesOutAtOnce() const {
    return !Busy() && !starting_ && !waitingForSignOn_ && !nextPosted_ && component_.FConnected &&
           component_.FSocket != 0;
}

TRPCLinkorReply* AsyncCallQueue::EnqueueConnect() {
    Item item;
    item.procedure = QStringLiteral("connect");
    item.params = NewParams();
    item.connectOnly = true;
    auto* reply = new TRPCLinkorReply(*this, item.procedure, &component_);
    item.reply = reply;
    waiting_.push_back(std::move(item));
    RunNextLater();
    return reply;
}

void AsyncCallQueue::EnqueuePulse() {
    for (const Item& item : waiting_) {
        if (item.pulse) {
            return;
        }
    }
    Item item;
    item.procedure = ServerProcedure::ImHere;
    item.version = ServerProcedure::KeepAliveVersion;
    item.params = NewParams();
    item.limit = std::chrono::seconds(component_.FRPCTimeLimit);
    item.pulse = true;
    waiting_.push_back(std::move(item));
    RunNextLater();
}

bool AsyncCallQueue::OnTheWire() const {
    return (exchange_ && exchange_->OnTheWire()) || (signOn_ && signOn_->OnTheWire());
}

void AsyncCallQueue::RunNextLater() {
    if (running_ || starting_ || waiting_.empty()) {
        return;
    }
    if (waiting_.size() == 1 && component_.FConnected && !nextPosted_ &&
        !waiting_.front().connectOnly) {
        // Nothing runs and no connect is needed: the request goes out now.
        RunNext();
        return;
    }
    if (nextPosted_) {
        return;
    }
    nextPosted_ = true;
    QTimer::singleShot(0, &component_, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) {
            nextPosted_ = false;
            RunNext();
        }
    });
}

void AsyncCallQueue::RunNext() {
    if (running_ || starting_ || waitingForSignOn_) {
        return;
    }
    while (!waiting_.empty() && !waiting_.front().pulse && !waiting_.front().reply) {
        waiting_.pop_front();  // deleted before its turn
    }
    if (waiting_.empty()) {
        return;
    }
    running_ = std::move(waiting_.front());
    waiting_.pop_front();
    if (component_.FConnected && component_.FSocket != 0) {
        SendRunning();
        return;
    }
    if (component_.WaitsForAnotherSignOn()) {
        waiting_.push_front(std::move(*running_));
        running_.reset();
        waitingForSignOn_ = true;
        TRPCLinkor::AfterSignOn([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock()) {
                waitingForSignOn_ = false;
                RunNextLater();
            }
        });
        return;
    }
    // Set before the preparations, whose windows let a call be aborted.
    starting_ = true;
    QString address;
    int port = 0;
    bool eventLoop = false;
    try {
        eventLoop = component_.BeginEventLoopConnect(address, port);
    } catch (...) {
        ConnectEnded(std::current_exception());
        return;
    }
    if (!eventLoop) {
        // Rejoining a shared connection, or a connect that is not this
        // queue's: nothing here waits on the network.
        ConnectEnded(component_.ConnectForQueue());
        return;
    }
    if (abortAfterConnect_) {
        component_.AbandonEventLoopConnect();
        ConnectEnded(nullptr);
        return;
    }
    StartConnect(address, port);
}

void AsyncCallQueue::SendRunning() {
    if (running_->connectOnly) {
        Item item = std::move(*running_);
        running_.reset();
        if (item.reply) {
            item.reply->Finish({}, {});
        }
        RunNextLater();
        return;
    }
    if (exchange_ && exchange_->Socket() != component_.FSocket) {
        DropExchange();
    }
    if (!exchange_) {
        MakeExchange();
    }
    QByteArray message = exchange_->TakeRequest();
    try {
        BuildParInto(message, running_->procedure, running_->version, running_->params.get(),
                     component_.FTransport->CountWidth(), &component_.FTransport->LastCallStart());
    } catch (const std::exception& error) {
        Finish(std::move(*running_), ReplyBytes(),
               ELinkorError(QString::fromUtf8(error.what()), QStringLiteral("BuildPar"), 0, {}));
        running_.reset();
        RunNextLater();
        return;
    }
    exchange_->TraceAs(running_->procedure, running_->version, running_->params.get());
    exchange_->Start(std::move(message), running_->limit);
}

void AsyncCallQueue::MakeExchange() {
    exchange_ = std::make_unique<AsyncExchange>(*component_.FTransport, component_.FSocket);
    exchange_->OnDone([this](ReplyBytes data) { Done(std::move(data)); });
    exchange_->OnFailed([this](const ELinkorError& error) { Failed(error); });
    exchange_->OnProgress([this](qint64 bytes) {
        if (running_ && running_->reply) {
            running_->reply->Progress(bytes);
        }
    });
}

void AsyncCallQueue::DropExchange() {
    // It may be the one whose callback runs now.
    if (exchange_) {
        exchange_->Abort();
        exchange_.release()->deleteLater();
    }
}

void AsyncCallQueue::StartConnect(const QString& address, int port) {
    connector_ = std::make_unique<AsyncConnect>(*component_.FTransport, address, port);
    connector_->OnConnected([this](int socket) { Connected(socket); });
    connector_->OnFailed([this](const ELinkorError& error) { ConnectFailed(error); });
    connector_->Start();
}

void AsyncCallQueue::Connected(int socket) {
    connector_.release()->deleteLater();
    // The sign-on's calls go through the event loop too; a road of it that
    // opens a window is modal, since the user must answer it.
    signOn_ = std::make_unique<EventLoopCalls>();
    component_.FinishEventLoopConnect(
        socket, *signOn_, [this](const std::exception_ptr& failure) { SignOnEnded(failure); });
}

void AsyncCallQueue::SignOnEnded(const std::exception_ptr& failure) {
    // Its last step may still be on the stack.
    signOn_.release()->deleteLater();
    ConnectEnded(failure);
}

void AsyncCallQueue::EndSignOn() {
    signOn_.reset();
    component_.AbandonEventLoopSignOn();
    starting_ = false;
}

void AsyncCallQueue::ConnectFailed(const ELinkorError& error) {
    connector_.release()->deleteLater();
    component_.AbandonEventLoopConnect();
    ConnectEnded(std::make_exception_ptr(error));
}

void AsyncCallQueue::EndConnect() {
    connector_->Abort();
    connector_.release()->deleteLater();
    component_.AbandonEventLoopConnect();
    starting_ = false;
}

void AsyncCallQueue::ConnectEnded(const std::exception_ptr& failure) {
    starting_ = false;
    std::optional<ELinkorError> error;
    if (failure) {
        error = ConnectFailure(failure);
    }
    if (abortAfterConnect_) {
        abortAfterConnect_ = false;
        // Given up while one of its windows was open: what it opened is
        // closed, as a connect given up earlier leaves nothing open.
        if (!error && component_.FConnected) {
            component_.SetConnected(false);
        }
        error = Cancelled(running_->procedure);
    }
    if (!error && component_.FSocket == 0) {
        error = MakeLinkorError(QStringLiteral("send"), SocketCode::NotConnected);
    }
    if (error) {
        Finish(std::move(*running_), ReplyBytes(), error);
        running_.reset();
        RunNextLater();
        return;
    }
    SendRunning();
}

void AsyncCallQueue::Done(ReplyBytes data) {
    std::optional<ELinkorError> failure;
    const QString& security = component_.FTransport->SecuritySegment;
    if (!security.isEmpty()) {
        failure.emplace(security, QStringLiteral("Error Returned"), 0, QString());
    }
    Item item = std::move(*running_);
    running_.reset();
    Finish(std::move(item), std::move(data), failure);
    RunNextLater();
}

void AsyncCallQueue::Failed(const ELinkorError& error) {
    Item item = std::move(*running_);
    running_.reset();
    if (DropsTheConnection(error)) {
        DropExchange();
        component_.SetConnected(false);
    }
    Finish(std::move(item), ReplyBytes(), error);
    RunNextLater();
}

std::unique_ptr<TParams> AsyncCallQueue::NewParams() {
    return spareParams_ ? std::move(spareParams_) : std::make_unique<TParams>();
}

void AsyncCallQueue::KeepParams(std::unique_ptr<TParams> params) {
    if (params) {
        params->Clear();
        spareParams_ = std::move(params);
    }
}

void AsyncCallQueue::Finish(Item item, ReplyBytes data,
                            const std::optional<ELinkorError>& failure) {
    // Whatever the handlers below do, the call's parameters serve the next one.
    struct KeepOnExit {
        AsyncCallQueue& queue;
        Item& item;
        ~KeepOnExit() { queue.KeepParams(std::move(item.params)); }
    } keepOnExit{*this, item};
    const AnsiCodePage& codePage = AnsiCodePage::Active();
    if (failure) {
        data.Clear();
    }
    ReplyBytes forLines = data;
    const QString text = data.TakeText(codePage);
    if (!item.connectOnly) {
        FireOnRPCCall(item, text);
        // Until something connects to it, nobody listens.
        if (component_.FCallFinishedConnected.load(std::memory_order_relaxed)) {
            emit component_.callFinished(text);
        }
    }
    if (item.pulse) {
        if (failure) {
            emit component_.pulseError(failure->Message());
            if (component_.OnPulseError) {
                component_.OnPulseError(component_, failure->Message());
            }
        }
        return;
    }
    // The results start empty, as after clearing them; the last ones' strings
    // take this call's lines where nobody else holds them.
    QStringList reusable;
    if (component_.FClearResults) {
        if (component_.FResults.isDetached() && component_.FResults.size() <= RecycledResultLines) {
            reusable.swap(component_.FResults);
        }
        component_.FResults.clear();
    }
    if (failure) {
        component_.FRPCLError = component_.FailureText(*failure);
        emit component_.failed(component_.FRPCLError);
        if (item.reply) {
            item.reply->Fail(component_.FRPCLError, failure->Code());
        }
        return;
    }
    QStringList lines;
    forLines.TakeLinesInto(lines, codePage, reusable);
    if (component_.FResults.isEmpty()) {
        component_.FResults = lines;
    } else {
        component_.FResults.append(lines);
    }
    if (item.reply) {
        item.reply->Finish(std::move(lines), text);
    }
}

void AsyncCallQueue::FireOnRPCCall(const Item& item, const QString& text) {
    if (!component_.OnRPCCall) {
        return;
    }
    // The handler sees the call as it went out, as after a blocking call;
    // what the program has set since for its next call comes back after.
    TParams keptParams;
    keptParams.Assign(*component_.FParam);
    const QString keptProcedure = component_.FRemoteProcedure;
    const QString keptVersion = component_.FRpcVersion;
    component_.FParam->Assign(*item.params);
    component_.FRemoteProcedure = item.procedure;
    component_.FRpcVersion = item.version;
    component_.FOnCallResultStr = text;
    struct Restore {
        TRPCLinkor& component;
        TParams& params;
        const QString& procedure;
        const QString& version;
        ~Restore() {
            component.FParam->Assign(params);
            component.FRemoteProcedure = procedure;
            component.FRpcVersion = version;
        }
    } restore{component_, keptParams, keptProcedure, keptVersion};
    component_.OnRPCCall(component_);
}

bool AsyncCallQueue::GiveUpSessionOf(TRPCLinkorReply* reply) {
    const bool betweenSignOnCalls = signOn_ && !signOn_->Stepping();
    if (!(connector_ || betweenSignOnCalls) || !running_ || running_->reply != reply) {
        return false;
    }
    // Nothing of the session is left open: the next call connects anew.
    if (connector_) {
        EndConnect();
    } else {
        EndSignOn();
    }
    return true;
}

void AsyncCallQueue::Abort(TRPCLinkorReply* reply) {
    if (GiveUpSessionOf(reply)) {
        Item item = std::move(*running_);
        running_.reset();
        FailWaiting(item, true);
        RunNextLater();
        return;
    }
    if (starting_ && running_ && running_->reply == reply) {
        // The connect runs its course (its windows are modal, and so is a
        // step of its sign-on under way); the call ends as soon as it returns.
        abortAfterConnect_ = true;
        return;
    }
    if (running_ && running_->reply == reply) {
        EndCurrent(reply, true);
        return;
    }
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        if (it->reply == reply) {
            Item item = std::move(*it);
            waiting_.erase(it);
            FailWaiting(item, true);
            return;
        }
    }
}

void AsyncCallQueue::Forget(TRPCLinkorReply* reply) {
    if (GiveUpSessionOf(reply)) {
        running_.reset();
        RunNextLater();
        return;
    }
    if (starting_ && running_ && running_->reply == reply) {
        running_->reply = nullptr;
        abortAfterConnect_ = true;
        return;
    }
    if (running_ && running_->reply == reply) {
        EndCurrent(reply, false);
        return;
    }
    // A waiting one is skipped when its turn comes.
    for (Item& item : waiting_) {
        if (item.reply == reply) {
            item.reply = nullptr;
        }
    }
}

void AsyncCallQueue::EndCurrent(TRPCLinkorReply* reply, bool tell) {
    Item item = std::move(*running_);
    running_.reset();
    const bool outstanding = exchange_ && exchange_->OnTheWire();
    if (exchange_) {
        exchange_->Abort();
    }
    if (outstanding) {
        DropExchange();
        // The reply may still come: a connection whose next bytes could be
        // taken for another call's reply is closed instead.
        component_.SetConnected(false);
    }
    if (tell && reply != nullptr) {
        FailWaiting(item, true);
    }
    RunNextLater();
}

void AsyncCallQueue::FailWaiting(Item& item, bool tell) {
    const ELinkorError error = Cancelled(item.procedure);
    if (item.pulse) {
        return;
    }
    if (component_.FClearResults) {
        component_.FResults.clear();
    }
    component_.FRPCLError = error.Message();
    if (tell && item.reply) {
        item.reply->Fail(error.Message(), error.Code());
    }
}
