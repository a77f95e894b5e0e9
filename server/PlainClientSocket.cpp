/*
 * Moves bytes between a non-blocking descriptor and its listener. Write only gathers bytes in
 * held_, and Flush, called by the worker's flush or by OnReady, sends them and asks for writable
 * reports while some remain. Reading goes from OnReady through TellReadable to Read. SetWatched is
 * the one place that changes what the watch reports, and Abort ends everything by setting
 * descriptor_ to -1, which the other methods test.
 */
#include "linkor/server/PlainClientSocket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDebug>
#include <QHostAddress>
#include <cerrno>
#include <cstring>

#include "linkor/server/DescriptorWatch.h"
#include "linkor/server/ReplyFlush.h"

namespace {
constexpr int SendFlags = MSG_DONTWAIT | MSG_NOSIGNAL;
// Held past this, the bytes go at once rather than at the end of the turn.
constexpr qsizetype FlushAtBytes = 64 * 1024;
}  // namespace

PlainClientSocket::PlainClientSocket(int descriptor, ReplyFlush& flush, DescriptorWatch& watch,
                                     QObject* parent)
    : ClientSocket(parent), descriptor_(descriptor), flush_(flush), watch_(watch) {
    const int one = 1;
    ::setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Must follow the member initialisers, as it compares with reading_ and writing_, both still
    // false.
    SetWatched(true, false);
}

PlainClientSocket::~PlainClientSocket() {
    Abort();
}

qint64 PlainClientSocket::Read(char* into, qint64 most) {
    // A closed socket reads as -1, an empty one as 0, so a caller can tell an end from a pause.
    if (empty_ || descriptor_ < 0 || most <= 0) {
        return descriptor_ < 0 ? -1 : 0;
    }
    const ssize_t count = ::recv(descriptor_, into, static_cast<std::size_t>(most), 0);
    if (count > 0) {
        // With room for 4096 bytes, 100 received mean the socket is drained, and the next Read
        // returns 0 without a system call. Exactly 4096 leave it open whether more waits.
        empty_ = count < most;
        return count;
    }
    // An interrupted call says nothing about the socket, so empty_ stays false and the next Read
    // tries again. A count of 0, the end of the stream, falls through to -1.
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        empty_ = errno != EINTR;
        return 0;
    }
    return -1;
}

qint64 PlainClientSocket::Write(QByteArrayView bytes) {
    if (descriptor_ < 0) {
        return 0;
    }
    // Only the first bytes held join the flush queue; later ones go with them, or wait for a
    // writable report if an earlier send left some behind.
    const bool wasHeld = held_.size() > heldStart_;
    held_.append(bytes.data(), bytes.size());
    if (!wasHeld) {
        queued_ = true;
        flush_.Queue(this);
    } else if (held_.size() - heldStart_ >= FlushAtBytes) {
        // A writable report brings Flush through OnReady, without waiting for the end of the turn.
        SetWatched(reading_, true);
    }
    return bytes.size();
}

void PlainClientSocket::SetReading(bool reading) {
    if (descriptor_ >= 0) {
        SetWatched(reading, writing_);
    }
}

void PlainClientSocket::SetWatched(bool reading, bool writing) {
    if (reading == reading_ && writing == writing_) {
        return;
    }
    // The third argument tells whether the descriptor was watched until now. The two flags change
    // only after success, so they match what the watch holds.
    const int error = watch_.Watch(descriptor_, this, reading_ || writing_, reading, writing);
    if (error != 0) {
        CloseUnwatchable(error);
        return;
    }
    reading_ = reading;
    writing_ = writing;
}

// Reads fail from now on; the listener is told once the loop turns, as this
// may be deep in a read or a flush.
void PlainClientSocket::CloseUnwatchable(int error) {
    const QString peer = PeerAddress();
    qWarning().noquote()
        << QStringLiteral(
               "qvn-sample-server: closing the connection from %1: its worker cannot watch its"
               " socket: %2. If this recurs, the system may be short of memory or at its limit of"
               " epoll watches (fs.epoll.max_user_watches).")
               .arg(peer.isEmpty() ? QStringLiteral("an unknown address") : peer,
                    QString::fromLocal8Bit(std::strerror(error)));
    Abort();
    // Bound to this object, so the call is dropped if the socket is deleted first.
    QMetaObject::invokeMethod(
        this, [this] { TellGone(); }, Qt::QueuedConnection);
}

void PlainClientSocket::CloseAfterWrites() {
    closing_ = true;
    if (held_.size() == heldStart_) {
        TellGone();
    }
}

// May be called repeatedly, and the destructor does so: the queue entry goes first, so that the
// flush keeps no pointer to a dead socket, and a closed descriptor ends the rest.
void PlainClientSocket::Abort() {
    if (queued_) {
        queued_ = false;
        flush_.Forget(this);
    }
    if (descriptor_ < 0) {
        return;
    }
    // Before the close, because the system may give the same number to a new connection at once.
    SetWatched(false, false);
    ::close(descriptor_);
    descriptor_ = -1;
    held_.clear();
    heldStart_ = 0;
}

QString PlainClientSocket::PeerAddress() const {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(descriptor_, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
        return QString();
    }
    return QHostAddress(reinterpret_cast<sockaddr*>(&peer)).toString();
}

void PlainClientSocket::OnReady(bool readable, bool writable) {
    if (readable && reading_ && descriptor_ >= 0) {
        OnReadable();
    }
    if (writable && writing_ && descriptor_ >= 0) {
        Flush();
    }
}

void PlainClientSocket::OnReadable() {
    empty_ = false;
    TellReadable();
}

void PlainClientSocket::Flush() {
    queued_ = false;
    if (descriptor_ < 0 || held_.size() == heldStart_) {
        return;
    }
    const ssize_t count = ::send(descriptor_, held_.constData() + heldStart_,
                                 static_cast<std::size_t>(held_.size() - heldStart_), SendFlags);
    if (count < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            TellGone();
        } else {
            // A full send buffer is no failure: the bytes stay held until the socket is writable.
            SetWatched(reading_, true);
        }
        return;
    }
    heldStart_ += count;
    if (heldStart_ == held_.size()) {
        // Kept allocated for the next reply.
        held_.resize(0);
        heldStart_ = 0;
        SetWatched(reading_, false);
    } else {
        SetWatched(reading_, true);
        // Of 100000 bytes held, 30000 sent stay in front of the rest; at 55000 sent they are
        // removed and 45000 move to the start.
        if (heldStart_ >= held_.size() / 2) {
            // What went is dropped once it is the larger part, so a slow
            // client's bytes are not copied for every send.
            held_.remove(0, heldStart_);
            heldStart_ = 0;
        }
    }
    TellWritten(count);
    // Being told of the written bytes may have led the listener to write more or to abort, so both
    // are looked at again.
    if (closing_ && descriptor_ >= 0 && held_.isEmpty()) {
        TellGone();
    }
}
