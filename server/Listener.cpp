/*
 * Opens a non-blocking listening socket and turns the connections waiting on it into Accepted
 * signals. Listen() binds the socket and ties a notifier to it; the notifier calls AcceptPending()
 * when connections wait. On errors that would repeat at once, Rest() mutes the notifier and a
 * one-shot timer turns it on again, so both rely on Listen() having succeeded.
 */
#include "linkor/server/Listener.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// How long the listener rests after running out of descriptors.
constexpr int RestMs = 100;
// Connections taken in one turn of the event loop, so a flood of them
// does not keep the thread from the rest of its work.
constexpr int AcceptsPerTurn = 256;

bool OutOfResources(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

QString Describe(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

Listener::Listener(QObject* parent) : QObject(parent) {
    resume_.setSingleShot(true);
    resume_.setInterval(RestMs);
    connect(&resume_, &QTimer::timeout, this, [this] { notifier_->setEnabled(true); });
}

Listener::~Listener() {
    // The notifier goes first, so it never watches a descriptor that is already closed.
    notifier_.reset();
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

bool Listener::Listen(const QHostAddress& host, quint16 port, int backlog, QString& error) {
    const bool v6 = host.protocol() == QAbstractSocket::IPv6Protocol;
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (v6) {
        auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
        address->sin6_family = AF_INET6;
        address->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = host.toIPv6Address();
        std::memcpy(&address->sin6_addr, bytes.c, sizeof address->sin6_addr);
        length = sizeof *address;
    } else {
        auto* address = reinterpret_cast<sockaddr_in*>(&storage);
        address->sin_family = AF_INET;
        address->sin_port = htons(port);
        // toIPv4Address() gives host byte order, so it is converted here; the IPv6 bytes above are
        // in network order already.
        address->sin_addr.s_addr = htonl(host.toIPv4Address());
        length = sizeof *address;
    }
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = Describe(errno);
        return false;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Keeps an IPv6 socket from taking IPv4 clients too, whatever the system default is.
    if (v6) {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
        ::listen(fd, backlog) != 0) {
        error = Describe(errno);
        ::close(fd);
        return false;
    }
    // With port 0 the kernel picks one, so the port is read back from the socket. `length` goes in
    // as the room available, hence the reset.
    length = sizeof storage;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
    address_ = host;
    port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    descriptor_ = fd;
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &Listener::AcceptPending);
    return true;
}

void Listener::AcceptPending() {
    // Connections left after a full turn stay in the backlog, and the notifier fires again for
    // them.
    for (int i = 0; i < AcceptsPerTurn; ++i) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(descriptor_, reinterpret_cast<sockaddr*>(&peer), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (OutOfResources(error)) {
                Rest();
                return;
            }
            // A client that gave up before it was taken leaves the others
            // to take; anything else ends the turn.
            if (error == ECONNABORTED || error == EINTR || error == EPROTO) {
                continue;
            }
            // EAGAIN means the backlog is empty, the normal end of a turn; other errors could
            // recur at once, so they bring a rest too.
            if (error != EAGAIN && error != EWOULDBLOCK) {
                Rest();
            }
            return;
        }
        QHostAddress address(reinterpret_cast<sockaddr*>(&peer));
        emit Accepted(fd, address.toString());
    }
}

void Listener::Rest() {
    notifier_->setEnabled(false);
    resume_.start();
}
