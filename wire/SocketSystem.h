#pragma once

#include "linkor/wire/SocketLayer.h"

// What each socket layer (POSIX, Winsock) gives the connect shared by both:
// the system calls only. A failure leaves the table number in
// LastSocketError().
namespace SocketLayer::System {

bool SetBlocking(Handle socket, bool blocking);
// Starts a connect on a non-blocking socket: false when it failed at once.
bool BeginConnect(Handle socket, const Address& target);
// The outcome of a finished connect: 0, or the table number of its error
// (false when even that could not be read).
bool ConnectOutcome(Handle socket, int& tableNumber);
// The connected socket's own address; its small writes go out at once.
bool LocalEnd(Handle socket, Address& local);
// Waits at most `timeoutMs` until a started connect has finished, either way.
Readiness WaitConnectDone(Handle socket, int timeoutMs);

}  // namespace SocketLayer::System
