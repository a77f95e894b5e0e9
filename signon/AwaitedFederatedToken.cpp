#include "linkor/signon/AwaitedFederatedToken.h"

#include <utility>

#include "linkor/client/CallSteps.h"

bool AwaitedFederatedToken::await_ready() {
    if (runner_.Suspends()) {
        return false;
    }
    token_ = source_.Obtain(limit_);
    return true;
}

bool AwaitedFederatedToken::await_suspend(std::coroutine_handle<> waiter) {
    waiter_ = waiter;
    pending_ =
        source_.StartObtain(limit_, [this](FederatedToken token) { Obtained(std::move(token)); });
    // A source that answered at once lets the steps go straight on.
    suspended_ = !obtained_;
    return suspended_;
}

FederatedToken AwaitedFederatedToken::await_resume() {
    pending_.reset();
    return std::move(token_);
}

void AwaitedFederatedToken::Obtained(FederatedToken token) {
    if (obtained_) {
        return;
    }
    obtained_ = true;
    token_ = std::move(token);
    // Later, not from within the request's own callback, which the steps
    // going on may end.
    if (suspended_) {
        runner_.ResumeLater(waiter_);
    }
}
