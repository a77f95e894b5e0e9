// winsock2.h before windows.h, which would bring in the old winsock.h.
#include <winsock2.h>

#include <windows.h>
#include <ws2tcpip.h>

#include <cstring>
#include <mutex>

#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/SocketAddresses.h"
#include "linkor/wire/SocketLayer.h"
#include "linkor/wire/SocketSystem.h"
#include "linkor/wire/TlsChannel.h"

namespace SocketLayer {

namespace {

// Kept per thread, so a failure has to be read on the thread whose call failed. A successful call
// does not clear it.
thread_local int lastError = 0;

void Fail(int tableNumber) {
    lastError = tableNumber;
}

// Winsock's own numbers are the table's numbers.
void FailFromWinsock() {
    // Has to run straight after the failed call, since a further Winsock call may replace the code
    // that WSAGetLastError returns.
    Fail(SocketErrorNumber(WSAGetLastError()));
}

// The calls below may come before the session's WSAStartup (a resolve or a
// host name on its own): one start for the process keeps the library loaded
// between a session's WSACleanup and the next session's WSAStartup.
void EnsureLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

// Milliseconds left until the deadline, rounded up so that a wait that ends
// has really passed it; at most a minute a wait.
int WaitTimeout(Clock::time_point deadline) {
    // With 0.3 ms left this gives 1; truncation would give 0, and Receive would spin on polls that
    // return at once until the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
        return 0;
    }
    // The cap also keeps the cast within int. With 90 s left, Receive polls for 60 s, finds the
    // deadline still ahead and polls again for the other 30.
    return left.count() > 60'000 ? 60'000 : static_cast<int>(left.count());
}

// WSAPoll on one socket; a failure leaves the table number behind.
int PollOne(Handle socket, short events, int timeoutMs) {
    WSAPOLLFD entry{};
    entry.fd = socket;
    entry.events = events;
    // Gives 1 for a hang-up or socket error as well as for the wanted event, and 0 for a time-out;
    // the returned event flags are not passed on.
    const int ready = WSAPoll(&entry, 1, timeoutMs);
    if (ready == SOCKET_ERROR) {
        FailFromWinsock();
    }
    return ready;
}

}  // namespace

int LastSocketError() {
    return lastError;
}

void SetLastSocketError(int tableNumber) {
    lastError = tableNumber;
}

bool StartLibrary() {
    EnsureLibrary();
    // Winsock counts its starts. This one is the session's own, on top of the one from
    // EnsureLibrary, and ReleaseLibrary gives it back.
    WSADATA data{};
    const int status = WSAStartup(MAKEWORD(2, 2), &data);
    if (status != 0) {
        // WSAStartup returns its error code directly; WSAGetLastError cannot be relied on when the
        // library did not start.
        Fail(SocketErrorNumber(status));
        return false;
    }
    return true;
}

bool ReleaseLibrary() {
    // Must be paired with a successful StartLibrary. One call too many would use up the start made
    // by EnsureLibrary, which its once_flag does not let happen again.
    if (WSACleanup() != 0) {
        FailFromWinsock();
        return false;
    }
    return true;
}

bool Resolve(const QByteArray& host, int port, Resolution& result) {
    EnsureLibrary();
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME | AI_ALL;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int status = getaddrinfo(host.constData(), service.constData(), &hints, &found);
    if (status != 0) {
        Fail(ResolverErrorNumber(status, WSAGetLastError()));
        return false;
    }
    // Cleared only after the lookup succeeded: a failure leaves the caller's old result as it was,
    // and a reused one does not collect addresses from two lookups.
    result = Resolution{};
    if (found->ai_canonname != nullptr) {
        result.canonicalName = QString::fromLocal8Bit(found->ai_canonname);
    }
    // Keeps the resolver's order, which matters because Connect tries its addresses from first to
    // last.
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        result.addresses.push_back(ToAddress(entry->ai_addr, entry->ai_addrlen));
    }
    freeaddrinfo(found);
    return true;
}

// Not inherited by child programs. Receives wait with WSAPoll against their
// deadline: a receive time-out leaves a Winsock socket in an undefined state.
Handle OpenDualStack() {
    EnsureLibrary();
    const SOCKET socket =
        WSASocketW(AF_INET6, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) {
        FailFromWinsock();
        return InvalidHandle;
    }
    return socket;
}

bool AllowMappedAddresses(Handle socket) {
    // Windows turns this option on for new IPv6 sockets. It has to be off before the connect, or
    // the IPv4-mapped targets from StartConnect cannot be reached.
    const DWORD off = 0;
    if (setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&off),
                   sizeof(off)) != 0) {
        FailFromWinsock();
        return false;
    }
    return true;
}

namespace System {

bool SetBlocking(Handle socket, bool blocking) {
    // FIONBIO takes the opposite sense: 1 stops the socket from blocking, 0 makes it block again.
    u_long nonBlocking = blocking ? 0 : 1;
    if (ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
        FailFromWinsock();
        return false;
    }
    return true;
}

bool BeginConnect(Handle socket, const Address& target) {
    const auto* address = reinterpret_cast<const sockaddr*>(target.bytes.constData());
    // On a non-blocking socket Winsock reports a connect under way as WSAEWOULDBLOCK. StartConnect
    // therefore stops the blocking first, and the outcome is read later by ConnectOutcome.
    if (::connect(socket, address, static_cast<int>(target.bytes.size())) == 0 ||
        WSAGetLastError() == WSAEWOULDBLOCK) {
        return true;
    }
    FailFromWinsock();
    return false;
}

// False means that the query itself failed. A refused or failed connect returns true with a
// nonzero tableNumber, which CompleteConnect turns into the last error.
bool ConnectOutcome(Handle socket, int& tableNumber) {
    int error = 0;
    int length = sizeof(error);
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
        FailFromWinsock();
        return false;
    }
    tableNumber = error == 0 ? 0 : SocketErrorNumber(error);
    return true;
}

bool LocalEnd(Handle socket, Address& local) {
    sockaddr_storage storage{};
    int length = sizeof(storage);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        FailFromWinsock();
        return false;
    }
    local = ToAddress(&storage, static_cast<std::size_t>(length));
    const DWORD on = 1;
    // Turns off Nagle's algorithm, so that small writes do not wait for earlier ones to be
    // acknowledged. The result is ignored: the connection works without it.
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof(on));
    return true;
}

// select, not WSAPoll: WSAPoll does not report a refused connect on every
// Windows version.
Readiness WaitConnectDone(Handle socket, int timeoutMs) {
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket, &writable);
    // Winsock reports a successful connect in the write set and a failed one in the except set.
    // Without the second set, a refusal would look like a time-out.
    FD_SET(socket, &failed);
    // 1500 ms becomes 1 s and 500,000 µs. The timeout must not be negative; FinishBefore passes 0
    // to 60,000.
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int ready = select(0, nullptr, &writable, &failed, &timeout);
    if (ready == SOCKET_ERROR) {
        FailFromWinsock();
        return Readiness::Failed;
    }
    // Ready means only that the connect has ended, well or badly; CompleteConnect finds out which.
    return ready == 0 ? Readiness::TimedOut : Readiness::Ready;
}

}  // namespace System

bool SendAll(Handle socket, const QByteArray& bytes) {
    // Once a TLS channel exists, the bytes must go through it: plain bytes between its records
    // would break the stream for the peer.
    if (TlsChannel::Channel* channel = TlsChannel::Of(socket)) {
        return TlsChannel::Send(*channel, bytes);
    }
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const qsizetype left = bytes.size() - sent;
        // Winsock takes the length as an int. Of 3,000,000,000 bytes the first call offers
        // 2,147,483,647, and later rounds send whatever is left. Empty input sends nothing and
        // succeeds.
        const int n = ::send(socket, bytes.constData() + sent,
                             left > INT_MAX ? INT_MAX : static_cast<int>(left), 0);
        if (n == SOCKET_ERROR && WSAGetLastError() == WSAEINTR) {
            continue;
        }
        if (n == SOCKET_ERROR) {
            FailFromWinsock();
            return false;
        }
        sent += n;
    }
    return true;
}

// The caller's clock reading is not used here, because WaitTimeout reads the clock before each
// bounded poll.
qsizetype Receive(Handle socket, char* buffer, qsizetype size, bool unbounded,
                  Clock::time_point deadline, Clock::time_point) {
    if (TlsChannel::Channel* channel = TlsChannel::Of(socket)) {
        return TlsChannel::Receive(*channel, buffer, size, unbounded, deadline);
    }
    const int wanted = size > INT_MAX ? INT_MAX : static_cast<int>(size);
    for (;;) {
        // An unbounded receive also polls a minute at a time, but simply starts over after each
        // empty minute without looking at the deadline.
        const int ready = PollOne(socket, POLLRDNORM, unbounded ? 60'000 : WaitTimeout(deadline));
        if (ready == SOCKET_ERROR) {
            return -1;
        }
        if (ready == 0) {
            if (!unbounded && Clock::now() >= deadline) {
                Fail(SocketCode::TimedOut);
                return -1;
            }
            continue;
        }
        // Readable, closed or reset: the receive tells which.
        const int n = ::recv(socket, buffer, wanted, 0);
        if (n >= 0) {
            return n;
        }
        const int error = WSAGetLastError();
        // The socket may have nothing to read after all, even though the poll said so. That is no
        // failure, so the loop waits again within the same deadline.
        if (error != WSAEINTR && error != WSAEWOULDBLOCK) {
            Fail(SocketErrorNumber(error));
            return -1;
        }
    }
}

void DiscardPending(Handle socket) {
    if (TlsChannel::Channel* channel = TlsChannel::Of(socket)) {
        TlsChannel::DiscardPending(*channel);
        return;
    }
    // 64 rounds of at most 4096 bytes drop no more than 262,144 bytes.
    char buffer[4096];
    // Bounded: stale bytes are a fault of the server, not a stream to follow.
    for (int round = 0; round < 64; ++round) {
        u_long waiting = 0;
        // Asking first keeps a blocking socket from waiting in recv, as Winsock has no per-call
        // flag against it. A closed peer also shows 0 here and is left for the next Receive to
        // report.
        if (ioctlsocket(socket, FIONREAD, &waiting) != 0 || waiting == 0) {
            return;
        }
        const int wanted = waiting < sizeof(buffer) ? static_cast<int>(waiting) : sizeof(buffer);
        if (::recv(socket, buffer, wanted, 0) <= 0) {
            return;
        }
    }
}

bool SetLingerZero(Handle socket) {
    // Linger on with zero seconds: closesocket then drops unsent data and resets the connection
    // instead of closing it gracefully.
    const linger option{1, 0};
    if (setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&option),
                   sizeof(option)) != 0) {
        FailFromWinsock();
        return false;
    }
    return true;
}

void Close(Handle socket) {
    // Zero is skipped too, since the component's integer property uses it for "no connection".
    if (socket != InvalidHandle && socket != 0) {
        // The channel ends while the handle still names this socket. Windows may give the same
        // value to a later socket, for which TlsChannel::Of could otherwise find the old channel.
        TlsChannel::End(socket);
        closesocket(socket);
    }
}

bool SetNonBlocking(Handle socket) {
    return System::SetBlocking(socket, false);
}

qsizetype SendSome(Handle socket, const char* data, qsizetype size, bool& retry) {
    // Does not wait only because SetNonBlocking came before; no flag here says so. A failure
    // leaves LastSocketError() unchanged.
    const int n = ::send(socket, data, size > INT_MAX ? INT_MAX : static_cast<int>(size), 0);
    // Read only after a failure, so that an old error code cannot set retry on a successful call.
    const int error = n == SOCKET_ERROR ? WSAGetLastError() : 0;
    retry = error == WSAEWOULDBLOCK || error == WSAEINTR;
    return n == SOCKET_ERROR ? -1 : n;
}

// The wait flag has no effect, as the socket stays non-blocking. A return of 0 with retry false
// means that the peer closed.
qsizetype ReceiveSome(Handle socket, char* data, qsizetype size, bool, bool& retry) {
    const int n = ::recv(socket, data, size > INT_MAX ? INT_MAX : static_cast<int>(size), 0);
    const int error = n == SOCKET_ERROR ? WSAGetLastError() : 0;
    retry = error == WSAEWOULDBLOCK || error == WSAEINTR;
    return n == SOCKET_ERROR ? -1 : n;
}

bool BytesWaiting(Handle socket) {
    u_long waiting = 0;
    // Counts bytes on the socket itself, still encrypted under TLS. A failed query and a closed
    // peer both give false.
    return ioctlsocket(socket, FIONREAD, &waiting) == 0 && waiting > 0;
}

// Winsock cannot refuse to wait on a blocking socket for one receive: the
// socket stays non-blocking and the channel polls.
bool ResumeBlocking(Handle) {
    return true;
}

// Tells the channel to poll before it receives, whatever the deadline.
bool ReceiveMayWait(bool, Clock::time_point) {
    return false;
}

Readiness WaitReady(Handle socket, bool forWrite, int timeoutMs) {
    // Ready can also mean a hang-up or an error, which the caller's next send or receive then
    // reports.
    const int ready = PollOne(socket, forWrite ? POLLWRNORM : POLLRDNORM, timeoutMs);
    if (ready == SOCKET_ERROR) {
        return Readiness::Failed;
    }
    return ready == 0 ? Readiness::TimedOut : Readiness::Ready;
}

QString LastSystemErrorText() {
    wchar_t* text = nullptr;
    // Windows allocates the text, which LocalFree must release. Inserts are ignored because no
    // arguments are passed to fill them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(WSAGetLastError()), 0, reinterpret_cast<wchar_t*>(&text), 0,
        nullptr);
    if (length == 0 || text == nullptr) {
        return ErrorMnemonic(SocketErrorNumber(WSAGetLastError()));
    }
    // System messages end with a line break, which trimmed() removes.
    const QString message = QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed();
    LocalFree(text);
    return message;
}

bool HostName(QString& name) {
    EnsureLibrary();
    char buffer[256] = {};
    // The last byte is never offered, so the zeroed buffer stays terminated even if the name fills
    // the rest.
    if (gethostname(buffer, sizeof(buffer) - 1) != 0) {
        FailFromWinsock();
        return false;
    }
    name = QString::fromLocal8Bit(buffer);
    return true;
}

}  // namespace SocketLayer
