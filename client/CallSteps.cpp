/*
 * Makes one awaited call, either on the spot or after a suspension, and keeps its result or
 * exception until the waiting steps collect it.
 */
#include "linkor/client/CallSteps.h"

#include "linkor/client/Trpcl.h"

bool CallRequest::await_ready() {
    if (runner_.Suspends()) {
        return false;
    }
    Complete();
    return true;
}

void CallRequest::await_suspend(std::coroutine_handle<> waiter) {
    // Stored before Send, so the runner already has steps to resume.
    waiter_ = waiter;
    runner_.Send(*this);
}

QString CallRequest::await_resume() {
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    return std::move(result_);
}

void CallRequest::Complete() {
    try {
        if (text_) {
            result_ = component_.strCall();
        } else {
            component_.Call();
        }
    } catch (...) {
        failure_ = std::current_exception();
    }
}
