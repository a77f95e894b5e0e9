#include "linkor/client/AsyncCallQueue.h"
#include "linkor/client/Trpcl.h"

// The call forms that do not wait: the queue of calls carried by the event loop.

namespace {

// A day: longer than any call a person or a script waits for.
constexpr int LongestTimeLimit = 86'400;

}  // namespace

TRPCLinkorReply* TRPCLinkor::asyncCall(int timeLimitSeconds) {
    FRPCLError.clear();
    if (!FAsyncCalls) {
        FAsyncCalls = std::make_unique<AsyncCallQueue>(*this);
    }
    const int seconds =
        timeLimitSeconds == 0 ? FRPCTimeLimit : std::clamp(timeLimitSeconds, 1, LongestTimeLimit);
    return FAsyncCalls->Enqueue(std::chrono::seconds(seconds));
}

TRPCLinkorReply* TRPCLinkor::asyncConnect() {
    FRPCLError.clear();
    if (!FAsyncCalls) {
        FAsyncCalls = std::make_unique<AsyncCallQueue>(*this);
    }
    return FAsyncCalls->EnqueueConnect();
}

bool TRPCLinkor::AsyncCallsPending() const {
    return FAsyncCalls && FAsyncCalls->Busy();
}

int TRPCLinkor::AsyncCallsWaiting() const {
    return FAsyncCalls ? FAsyncCalls->Waiting() : 0;
}
