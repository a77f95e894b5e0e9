#pragma once

#include <QString>
#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

class TRPCLinkor;
class CallRunner;

// One call of a sequence written as steps: the component's procedure and
// parameters as set now, awaited with co_await. A blocking runner makes the
// call where it stands, so the steps run straight through as plain code
// would; the event loop's runner sends the request and resumes the steps
// when the reply is in. Either way the call ends in the component's own call
// form, so that what it leaves (results, events, failures) is the same.
class CallRequest {
  public:
    CallRequest(CallRunner& runner, TRPCLinkor& component, bool text)
        : runner_(runner), component_(component), text_(text) {}

    bool await_ready();
    void await_suspend(std::coroutine_handle<> waiter);
    // The result text for a text call; raises what the call raised.
    QString await_resume();

    TRPCLinkor& Component() const { return component_; }
    // Makes the call on the component, its reply handed to it beforehand by
    // the event loop's runner.
    void Complete();
    // Resumes the steps that wait on the call; the request ends with them.
    void Resume() {
        const std::coroutine_handle<> waiter = waiter_;
        waiter.resume();
    }

  private:
    CallRunner& runner_;
    TRPCLinkor& component_;
    bool text_;
    std::coroutine_handle<> waiter_;
    QString result_;
    std::exception_ptr failure_;
};

// Makes the calls of a sequence of steps.
class CallRunner {
  public:
    virtual ~CallRunner() = default;

    // Call's form, and strCall's with the result text.
    CallRequest Call(TRPCLinkor& component) { return CallRequest(*this, component, false); }
    CallRequest StrCall(TRPCLinkor& component) { return CallRequest(*this, component, true); }

    // The steps are resumed later, from the event loop, not at once.
    virtual bool Suspends() const = 0;
    // Starts the request of a suspended step; its CompleteAndResume follows.
    virtual void Send(CallRequest& request) = 0;
    // Resumes, on a later turn of the event loop, steps that waited on
    // something other than a call (a token service, say), as a reply would.
    virtual void ResumeLater(std::coroutine_handle<> waiter) = 0;
};

// Each call made where it stands: the steps run to their end at once.
class BlockingCalls : public CallRunner {
  public:
    bool Suspends() const override { return false; }
    void Send(CallRequest&) override {}
    void ResumeLater(std::coroutine_handle<> waiter) override { waiter.resume(); }
};

// A sequence of steps, started when it is awaited or run, that ends with a
// value or with what it raised. Destroying one that waits for a reply ends
// it there, the destructors of its locals run.
template <typename T>
class [[nodiscard]] CallSteps;

namespace CallStepsDetail {

class PromiseBase {
  public:
    std::suspend_always initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept {
        struct BackToWaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<>) noexcept {
                return waiter ? waiter : std::noop_coroutine();
            }
            void await_resume() noexcept {}
            std::coroutine_handle<> waiter;
        };
        return BackToWaiter{waiter_};
    }
    void unhandled_exception() { failure_ = std::current_exception(); }

    void SetWaiter(std::coroutine_handle<> waiter) { waiter_ = waiter; }
    const std::exception_ptr& Failure() const { return failure_; }

  private:
    std::coroutine_handle<> waiter_;
    std::exception_ptr failure_;
};

template <typename T>
class Promise : public PromiseBase {
  public:
    CallSteps<T> get_return_object();
    void return_value(T value) { value_ = std::move(value); }
    T Take() { return std::move(*value_); }

  private:
    std::optional<T> value_;
};

template <>
class Promise<void> : public PromiseBase {
  public:
    CallSteps<void> get_return_object();
    void return_void() {}
    void Take() {}
};

}  // namespace CallStepsDetail

template <typename T>
class [[nodiscard]] CallSteps {
  public:
    using promise_type = CallStepsDetail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    explicit CallSteps(Handle handle) : handle_(handle) {}
    CallSteps(CallSteps&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    CallSteps& operator=(CallSteps&& other) noexcept {
        if (this != &other) {
            Destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    CallSteps(const CallSteps&) = delete;
    CallSteps& operator=(const CallSteps&) = delete;
    ~CallSteps() { Destroy(); }

    // Awaited from other steps: they go on when these end.
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> waiter) noexcept {
        handle_.promise().SetWaiter(waiter);
        return handle_;
    }
    T await_resume() { return Outcome(); }

    // Runs steps whose calls do not suspend (a blocking runner's) to their end.
    T RunBlocking() {
        handle_.resume();
        return Outcome();
    }
    // Starts steps that may wait for the event loop; Done tells when they ended.
    void Start() { handle_.resume(); }
    bool Done() const { return handle_.done(); }
    const std::exception_ptr& Failure() const { return handle_.promise().Failure(); }

  private:
    T Outcome() {
        if (handle_.promise().Failure()) {
            std::rethrow_exception(handle_.promise().Failure());
        }
        return handle_.promise().Take();
    }
    void Destroy() {
        if (handle_) {
            handle_.destroy();
        }
    }

    Handle handle_;
};

namespace CallStepsDetail {

template <typename T>
CallSteps<T> Promise<T>::get_return_object() {
    return CallSteps<T>(CallSteps<T>::Handle::from_promise(*this));
}

inline CallSteps<void> Promise<void>::get_return_object() {
    return CallSteps<void>(CallSteps<void>::Handle::from_promise(*this));
}

}  // namespace CallStepsDetail
