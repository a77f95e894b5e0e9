#include <algorithm>

#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/SocketAddresses.h"
#include "linkor/wire/SocketLayer.h"
#include "linkor/wire/SocketSystem.h"

// The connect to a list of addresses, the same on every system: each layer
// gives only its system calls (SocketSystem.h).

namespace SocketLayer {

namespace {

// Milliseconds left until the deadline, rounded up so that a wait that ends
// has really passed it; at most a minute a wait.
int TimeoutUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 60'000));
}

// Waits for the started connect within the deadline; false with the table
// number left when it failed or the deadline passed.
bool FinishBefore(Handle socket, Clock::time_point deadline, Address& local) {
    for (;;) {
        const Readiness ready = System::WaitConnectDone(socket, TimeoutUntil(deadline));
        if (ready == Readiness::Failed) {
            return false;
        }
        if (ready == Readiness::Ready) {
            return CompleteConnect(socket, local);
        }
        if (Clock::now() >= deadline) {
            SetLastSocketError(SocketCode::TimedOut);
            return false;
        }
    }
}

}  // namespace

ConnectProgress StartConnect(Handle socket, const Address& address, Address& remote) {
    remote = AsDualStackTarget(address);
    if (!System::SetBlocking(socket, false) || !System::BeginConnect(socket, remote)) {
        return ConnectProgress::Failed;
    }
    // A connect that ended at once is told like any other, once writable.
    return ConnectProgress::Pending;
}

bool CompleteConnect(Handle socket, Address& local) {
    int error = 0;
    if (!System::ConnectOutcome(socket, error)) {
        return false;
    }
    if (error != 0) {
        SetLastSocketError(error);
        return false;
    }
    return System::SetBlocking(socket, true) && System::LocalEnd(socket, local);
}

bool Connect(Handle& socket, const std::vector<Address>& addresses, std::chrono::milliseconds limit,
             Address& local, Address& remote) {
    const Clock::time_point deadline = Clock::now() + limit;
    SetLastSocketError(SocketCode::HostUnreachable);
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        if (i > 0) {
            // A socket whose connect failed cannot be connected again.
            Close(socket);
            socket = OpenDualStack();
            if (socket == InvalidHandle || !AllowMappedAddresses(socket)) {
                return false;
            }
        }
        if (StartConnect(socket, addresses[i], remote) == ConnectProgress::Pending &&
            FinishBefore(socket, deadline, local)) {
            return true;
        }
        if (Clock::now() >= deadline) {
            SetLastSocketError(SocketCode::TimedOut);
            return false;
        }
    }
    return false;
}

}  // namespace SocketLayer
