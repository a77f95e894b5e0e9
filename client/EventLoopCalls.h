#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "linkor/client/CallSteps.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ReplyBytes.h"

class AsyncExchange;
class TZQRWinsock;

// Runs a sequence of steps whose calls go through the event loop: each
// request goes out with an exchange of its own session's and the steps go on
// when its reply is in; nothing waits. A step that opens a window, or calls
// without awaiting, runs as plain code does.
class EventLoopCalls : public QObject, public CallRunner {
  public:
    using Ended = std::function<void(const std::exception_ptr& failure)>;

    EventLoopCalls();
    ~EventLoopCalls() override;

    // Starts the steps; `ended` hears once, when they have ended, what they
    // raised (null: nothing), maybe before Run returns. It may delete this
    // runner only later (deleteLater).
    void Run(CallSteps<void> steps, Ended ended);
    // A step runs now (a window of it may be open): the steps cannot be
    // ended in its middle. Between steps, deleting the runner ends them.
    bool Stepping() const { return stepping_ > 0; }
    // A request is out and its reply not read whole.
    bool OnTheWire() const;

    bool Suspends() const override { return true; }
    void Send(CallRequest& request) override;
    void ResumeLater(std::coroutine_handle<> waiter) override;

  private:
    void Answered(std::optional<ReplyBytes> data, const std::optional<ELinkorError>& failure);
    // Lets the waiting step finish its call in the component's call form,
    // the reply (none: the call form meets what stopped the request) at hand.
    void CompleteLater();
    void Complete();
    // Runs a step to its next wait or the end, and ends the steps there.
    void Step(std::coroutine_handle<> waiter);
    void EndWhenDone();
    void DropExchange();

    std::optional<CallSteps<void>> steps_;
    Ended ended_;
    CallRequest* waiting_ = nullptr;
    int stepping_ = 0;
    // Last, so that it goes first: no reply comes into steps being ended.
    std::unique_ptr<AsyncExchange> exchange_;
    TZQRWinsock* session_ = nullptr;
};
