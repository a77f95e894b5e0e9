#include "linkor/client/EventLoopCalls.h"

#include <QTimer>

#include "linkor/client/HandedReply.h"
#include "linkor/client/Trpcl.h"
#include "linkor/wire/AsyncExchange.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/MessageEncoding.h"
#include "linkor/wire/Wsockc.h"

EventLoopCalls::EventLoopCalls() = default;

EventLoopCalls::~EventLoopCalls() {
    exchange_.reset();
    steps_.reset();
}

void EventLoopCalls::Run(CallSteps<void> steps, Ended ended) {
    steps_.emplace(std::move(steps));
    ended_ = std::move(ended);
    ++stepping_;
    steps_->Start();
    --stepping_;
    EndWhenDone();
}

bool EventLoopCalls::OnTheWire() const {
    return exchange_ && exchange_->OnTheWire();
}

void EventLoopCalls::Send(CallRequest& request) {
    waiting_ = &request;
    TRPCLinkor& component = request.Component();
    TZQRWinsock& session = component.Transport();
    if (component.Socket() == 0) {
        // The call form reports the missing connection itself.
        CompleteLater();
        return;
    }
    if (!exchange_ || session_ != &session || exchange_->Socket() != component.Socket()) {
        DropExchange();
        session_ = &session;
        exchange_ = std::make_unique<AsyncExchange>(session, component.Socket());
        exchange_->OnDone([this](ReplyBytes data) { Answered(std::move(data), std::nullopt); });
        exchange_->OnFailed([this](const ELinkorError& error) { Answered(std::nullopt, error); });
    }
    QByteArray message = exchange_->TakeRequest();
    try {
        BuildParInto(message, component.RemoteProcedure(), component.RpcVersion(),
                     &component.Param(), session.CountWidth(), &session.LastCallStart());
    } catch (...) {
        // A parameter that cannot be composed: the call form composes it
        // again and raises what it raises, before anything goes out.
        CompleteLater();
        return;
    }
    exchange_->TraceAs(component.RemoteProcedure(), component.RpcVersion(), &component.Param());
    exchange_->Start(std::move(message), std::chrono::seconds(component.RPCTimeLimit()));
}

void EventLoopCalls::ResumeLater(std::coroutine_handle<> waiter) {
    // Posted to this runner, so that steps ended with it are not resumed.
    QTimer::singleShot(0, this, [this, waiter] { Step(waiter); });
}

void EventLoopCalls::Step(std::coroutine_handle<> waiter) {
    ++stepping_;
    waiter.resume();
    --stepping_;
    EndWhenDone();
}

void EventLoopCalls::Answered(std::optional<ReplyBytes> data,
                              const std::optional<ELinkorError>& failure) {
    if (failure) {
        HandedReply::HandFailure(*session_, *failure);
    } else {
        HandedReply::Hand(*session_, std::move(*data), session_->SecuritySegment);
    }
    Complete();
}

void EventLoopCalls::CompleteLater() {
    QTimer::singleShot(0, this, [this] { Complete(); });
}

void EventLoopCalls::Complete() {
    CallRequest* request = std::exchange(waiting_, nullptr);
    if (request == nullptr) {
        return;
    }
    ++stepping_;
    request->Complete();
    // A call form that ended before the wire leaves the reply untaken.
    HandedReply::Forget();
    request->Resume();
    --stepping_;
    EndWhenDone();
}

void EventLoopCalls::EndWhenDone() {
    if (stepping_ > 0 || !steps_ || !steps_->Done() || !ended_) {
        return;
    }
    // The connection's next exchange is its owner's.
    DropExchange();
    const std::exception_ptr failure = steps_->Failure();
    const Ended ended = std::exchange(ended_, {});
    ended(failure);
}

void EventLoopCalls::DropExchange() {
    // It may be the one whose callback runs now.
    if (exchange_) {
        exchange_->Abort();
        exchange_.release()->deleteLater();
    }
    session_ = nullptr;
}
