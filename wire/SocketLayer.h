#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <vector>

// The small layer between the transport and the operating system's socket
// API. Failures return false (or -1) and leave the table number of the error
// in LastSocketError(), as the socket library's own last-error call does.
namespace SocketLayer {

using Clock = std::chrono::steady_clock;
#ifdef _WIN32
// A Winsock SOCKET (UINT_PTR).
using Handle = std::uintptr_t;
inline constexpr Handle InvalidHandle = ~Handle{0};
#else
using Handle = int;
inline constexpr Handle InvalidHandle = -1;
#endif

// The component keeps a socket in an integer property. A Winsock SOCKET is a
// kernel handle, whose value fits in 32 bits, so the round trip keeps it.
inline int ComponentHandle(Handle socket) {
    return static_cast<int>(socket);
}
inline Handle FromComponentHandle(int socket) {
    return static_cast<Handle>(socket);
}

// One resolved address, kept as raw socket-address bytes.
struct Address {
    QByteArray bytes;
};

struct Resolution {
    QString canonicalName;
    std::vector<Address> addresses;
};

int LastSocketError();
void SetLastSocketError(int tableNumber);

bool StartLibrary();
bool ReleaseLibrary();

// Resolves a host text and port (any family, stream, TCP).
bool Resolve(const QByteArray& host, int port, Resolution& result);

// Opens a TCP socket that reaches IPv6 and IPv4-mapped addresses alike,
// never on a standard descriptor (0, 1 or 2), whose blocking receives give up
// after a short slice (Receive waits on in slices up to its deadline).
Handle OpenDualStack();
// Clears the IPv6-only option of the socket.
bool AllowMappedAddresses(Handle socket);

// Connects to each address in turn until one answers, within one limit for
// all of them. The socket may be replaced by a fresh one between attempts;
// `socket` holds the connected one afterwards (or an invalid handle).
bool Connect(Handle& socket, const std::vector<Address>& addresses, std::chrono::milliseconds limit,
             Address& local, Address& remote);

// A connect that the caller waits for on its own: StartConnect begins it
// on the socket, which stops blocking meanwhile (an IPv4 address is reached
// in its IPv4-mapped form, `remote`); once the socket can be written, or its
// wait has failed, CompleteConnect tells whether it connected and makes the
// socket blocking again.
enum class ConnectProgress { Pending, Failed };
ConnectProgress StartConnect(Handle socket, const Address& address, Address& remote);
bool CompleteConnect(Handle socket, Address& local);

// Writes all bytes with one send call (the kernel may still split them).
bool SendAll(Handle socket, const QByteArray& bytes);

// Receives up to `size` bytes, waiting until `deadline` (none when
// `unbounded`). Returns the byte count, 0 when the peer closed, -1 on failure
// (a wait past the deadline fails with the time-out number). `now`, when the
// caller has just read the clock, spares the first wait reading it again.
qsizetype Receive(Handle socket, char* buffer, qsizetype size, bool unbounded,
                  Clock::time_point deadline, Clock::time_point now = {});

// Drops bytes that are already waiting, without blocking.
void DiscardPending(Handle socket);

bool SetLingerZero(Handle socket);
void Close(Handle socket);

// For a channel layered on the socket (TLS), which waits on its own: the
// socket stops blocking for its handshake, and each send or receive moves
// what it can at once. SendSome and ReceiveSome return the byte count, or -1
// with `retry` set when the call would have blocked or was interrupted (and
// -1 alone on failure).
//
// After the handshake a receive may wait in the kernel for one slice, as
// Receive's own do, where this layer can (ReceiveMayWait says whether it
// can before `deadline`): waiting for a reply then costs one system call
// instead of a receive that finds nothing, a poll and a second receive.
// ResumeBlocking makes the socket block again where the layer waits so;
// ReceiveSome with `wait` false, and SendSome, still never wait.
bool SetNonBlocking(Handle socket);
bool ResumeBlocking(Handle socket);
bool ReceiveMayWait(bool unbounded, Clock::time_point deadline);
qsizetype SendSome(Handle socket, const char* data, qsizetype size, bool& retry);
qsizetype ReceiveSome(Handle socket, char* data, qsizetype size, bool wait, bool& retry);
// Whether bytes have arrived that nobody has received yet, without waiting.
bool BytesWaiting(Handle socket);

enum class Readiness { Ready, TimedOut, Failed };
// Waits until the socket can be written (or read), for at most `timeoutMs`
// milliseconds (none when negative); an interrupted wait goes on.
Readiness WaitReady(Handle socket, bool forWrite, int timeoutMs);

// The operating system's text for the last failed socket call.
QString LastSystemErrorText();

// The address as text: IPv4 in decimal, IPv6 as eight groups of four
// upper-case hexadecimal digits, IPv4-mapped IPv6 as IPv4.
QString AddressText(const Address& address);

bool HostName(QString& name);

}  // namespace SocketLayer
