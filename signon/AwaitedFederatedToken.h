#pragma once

#include <chrono>
#include <coroutine>
#include <memory>

#include "linkor/signon/FederatedTokenSource.h"

class CallRunner;

// The token source's answer, awaited in steps. Under a runner that blocks
// the source waits for it where it stands; under the event loop's the
// request runs beside it and the steps go on when the token is in.
// Destroying the steps while they wait ends the request.
class AwaitedFederatedToken {
  public:
    AwaitedFederatedToken(CallRunner& runner, FederatedTokenSource& source,
                          std::chrono::milliseconds limit)
        : runner_(runner), source_(source), limit_(limit) {}
    AwaitedFederatedToken(const AwaitedFederatedToken&) = delete;
    AwaitedFederatedToken& operator=(const AwaitedFederatedToken&) = delete;

    bool await_ready();
    bool await_suspend(std::coroutine_handle<> waiter);
    FederatedToken await_resume();

  private:
    void Obtained(FederatedToken token);

    CallRunner& runner_;
    FederatedTokenSource& source_;
    std::chrono::milliseconds limit_;
    std::unique_ptr<FederatedTokenSource::Pending> pending_;
    FederatedToken token_;
    std::coroutine_handle<> waiter_;
    bool obtained_ = false;
    bool suspended_ = false;
};
