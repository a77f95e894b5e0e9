#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/SocketAddresses.h"
#include "linkor/wire/SocketLayer.h"
#include "linkor/wire/SocketSystem.h"
#include "linkor/wire/TlsChannel.h"

namespace SocketLayer {

namespace {

// One number per thread, so a failure in one thread does not overwrite what another is about to
// read. Success does not reset it: it means something only right after a failed call.
thread_local int lastError = 0;

void Fail(int tableNumber) {
    lastError = tableNumber;
}

// Must run before any other system call, such as the close on an error path, can change errno.
void FailFromErrno() {
    Fail(SocketErrorNumber(errno));
}

// A receive waits in the kernel for at most this long (the socket's receive
// time-out, set when it is opened): waiting for a reply then costs one system
// call, where a receive that finds nothing, a poll and a second receive cost
// three. The last part of a limit, shorter than a slice and a margin for the
// kernel's clock, is waited for with poll.
constexpr auto ReceiveSlice = std::chrono::milliseconds(500);
constexpr auto SliceMargin = std::chrono::milliseconds(20);

bool LimitBlockingReceives(Handle socket) {
    timeval slice{};
    // 500 ms become 500000 microseconds. The field must stay below one second, so a slice of a
    // second or more would also need tv_sec.
    slice.tv_usec = std::chrono::microseconds(ReceiveSlice).count();
    return setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof(slice)) == 0;
}

// Milliseconds left until the deadline, rounded up so that a wait that ends
// has really passed it.
int PollTimeout(Clock::time_point deadline) {
    // With 0.3 ms left this gives 1, not 0, so the callers do not spin through empty polls just
    // before the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
        return 0;
    }
    // The cap keeps the value within poll's int. A poll may therefore end before the deadline, and
    // callers must check the clock and wait again.
    return left.count() > 60'000 ? 60'000 : static_cast<int>(left.count());
}

}  // namespace

int LastSocketError() {
    return lastError;
}

void SetLastSocketError(int tableNumber) {
    lastError = tableNumber;
}

// POSIX sockets need no library start-up or release, so both calls just report success.
bool StartLibrary() {
    return true;
}

bool ReleaseLibrary() {
    return true;
}

bool Resolve(const QByteArray& host, int port, Resolution& result) {
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME | AI_ALL;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Naming the socket type and protocol avoids a repeated entry of the same address for each
    // kind of socket.
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int status = getaddrinfo(host.constData(), service.constData(), &hints, &found);
    if (status != 0) {
        // The resolver has its own error codes; errno goes along because one of them, EAI_SYSTEM,
        // leaves the cause there.
        Fail(ResolverErrorNumber(status, errno));
        return false;
    }
    result = Resolution{};
    // The resolver puts the canonical name in the first entry only.
    if (found->ai_canonname != nullptr) {
        result.canonicalName = QString::fromLocal8Bit(found->ai_canonname);
    }
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        result.addresses.push_back(ToAddress(entry->ai_addr, entry->ai_addrlen));
    }
    freeaddrinfo(found);
    return true;
}

Handle OpenDualStack() {
    // Close-on-exec keeps programs started by this process from inheriting the connection.
    const Handle socket = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (socket < 0) {
        FailFromErrno();
        return InvalidHandle;
    }
    if (!LimitBlockingReceives(socket)) {
        FailFromErrno();
        ::close(socket);
        return InvalidHandle;
    }
    if (socket > STDERR_FILENO) {
        return socket;
    }
    // A process started with a standard descriptor closed would get the
    // socket there: whatever reads standard input or writes its output would
    // use the connection, and handle 0 means "no connection" to the component.
    const Handle moved = fcntl(socket, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    // The close may change errno, so it is saved first. The duplicate refers to the same socket
    // and keeps the receive time-out set above.
    const int error = errno;
    ::close(socket);
    if (moved < 0) {
        Fail(SocketErrorNumber(error));
        return InvalidHandle;
    }
    return moved;
}

bool AllowMappedAddresses(Handle socket) {
    const int off = 0;
    if (setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off)) != 0) {
        FailFromErrno();
        return false;
    }
    return true;
}

namespace System {

bool SetBlocking(Handle socket, bool blocking) {
    const int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0 ||
        fcntl(socket, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) != 0) {
        FailFromErrno();
        return false;
    }
    return true;
}

bool BeginConnect(Handle socket, const Address& target) {
    const auto* address = reinterpret_cast<const sockaddr*>(target.bytes.constData());
    if (::connect(socket, address, static_cast<socklen_t>(target.bytes.size())) == 0 ||
        errno == EINPROGRESS || errno == EINTR) {
        return true;
    }
    FailFromErrno();
    return false;
}

bool ConnectOutcome(Handle socket, int& tableNumber) {
    int error = 0;
    socklen_t length = sizeof(error);
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        FailFromErrno();
        return false;
    }
    tableNumber = error == 0 ? 0 : SocketErrorNumber(error);
    return true;
}

bool LocalEnd(Handle socket, Address& local) {
    sockaddr_storage storage{};
    socklen_t length = sizeof(storage);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        FailFromErrno();
        return false;
    }
    local = ToAddress(&storage, length);
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return true;
}

Readiness WaitConnectDone(Handle socket, int timeoutMs) {
    return WaitReady(socket, true, timeoutMs);
}

}  // namespace System

bool SendAll(Handle socket, const QByteArray& bytes) {
    if (TlsChannel::Channel* channel = TlsChannel::Of(socket)) {
        return TlsChannel::Send(*channel, bytes);
    }
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket, bytes.constData() + sent,
                                 static_cast<std::size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            FailFromErrno();
            return false;
        }
        sent += n;
    }
    return true;
}

qsizetype Receive(Handle socket, char* buffer, qsizetype size, bool unbounded,
                  Clock::time_point deadline, Clock::time_point now) {
    if (TlsChannel::Channel* channel = TlsChannel::Of(socket)) {
        return TlsChannel::Receive(*channel, buffer, size, unbounded, deadline);
    }
    // The receive itself waits, a slice at a time, while a whole slice is
    // left; only the rest of the limit is waited for with poll.
    for (;; now = {}) {
        if (!unbounded && now == Clock::time_point()) {
            now = Clock::now();
        }
        const bool waits = unbounded || deadline - now >= ReceiveSlice + SliceMargin;
        const ssize_t n =
            ::recv(socket, buffer, static_cast<std::size_t>(size), waits ? 0 : MSG_DONTWAIT);
        if (n >= 0) {
            return n;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            FailFromErrno();
            return -1;
        }
        if (waits) {
            continue;  // a slice passed without bytes
        }
        pollfd entry{socket, POLLIN, 0};
        const int ready = poll(&entry, 1, unbounded ? -1 : PollTimeout(deadline));
        if (ready < 0 && errno != EINTR) {
            FailFromErrno();
            return -1;
        }
        if (ready == 0 && Clock::now() >= deadline) {
            Fail(SocketErrorNumber(ETIMEDOUT));
            return -1;
        }
    }
}

void DiscardPending(Handle socket) {
    if (TlsChannel::Channel* channel = TlsChannel::Of(socket)) {
        TlsChannel::DiscardPending(*channel);
        return;
    }
    char buffer[4096];
    // Bounded: stale bytes are a fault of the server, not a stream to follow.
    for (int round = 0; round < 64; ++round) {
        const ssize_t n = ::recv(socket, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n <= 0) {
            return;
        }
    }
}

bool SetLingerZero(Handle socket) {
    // Lingering switched on with zero seconds makes close drop unsent data and reset the
    // connection.
    const linger option{1, 0};
    if (setsockopt(socket, SOL_SOCKET, SO_LINGER, &option, sizeof(option)) != 0) {
        FailFromErrno();
        return false;
    }
    return true;
}

void Close(Handle socket) {
    if (socket >= 0) {
        // The TLS session must end while the descriptor is open: its good-bye still has to go out,
        // and once closed the number can be given to a new socket.
        TlsChannel::End(socket);
        ::close(socket);
    }
}

bool SetNonBlocking(Handle socket) {
    return System::SetBlocking(socket, false);
}

// Never a SIGPIPE: a peer that went away gives an error that ends the
// program. Never a wait either, on a socket that blocks again after its
// handshake: the channel waits for room with poll, within its own limits.
qsizetype SendSome(Handle socket, const char* data, qsizetype size, bool& retry) {
    const ssize_t n =
        ::send(socket, data, static_cast<std::size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT);
    retry = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    return n;
}

bool ResumeBlocking(Handle socket) {
    return System::SetBlocking(socket, true);
}

bool ReceiveMayWait(bool unbounded, Clock::time_point deadline) {
    return unbounded || deadline - Clock::now() >= ReceiveSlice + SliceMargin;
}

// A receive that waits is one slice long at most (the socket's receive time-out).
qsizetype ReceiveSome(Handle socket, char* data, qsizetype size, bool wait, bool& retry) {
    const ssize_t n = ::recv(socket, data, static_cast<std::size_t>(size), wait ? 0 : MSG_DONTWAIT);
    retry = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    return n;
}

bool BytesWaiting(Handle socket) {
    char byte = 0;
    return ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

Readiness WaitReady(Handle socket, bool forWrite, int timeoutMs) {
    for (;;) {
        pollfd entry{socket, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
        const int ready = poll(&entry, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            FailFromErrno();
            return Readiness::Failed;
        }
        return ready == 0 ? Readiness::TimedOut : Readiness::Ready;
    }
}

QString LastSystemErrorText() {
    return QString::fromLocal8Bit(strerror(errno));
}

bool HostName(QString& name) {
    char buffer[256] = {};
    // The zeroed buffer is offered without its last byte, so the name ends in a null even when it
    // is cut off.
    if (gethostname(buffer, sizeof(buffer) - 1) != 0) {
        FailFromErrno();
        return false;
    }
    name = QString::fromLocal8Bit(buffer);
    return true;
}

}  // namespace SocketLayer
