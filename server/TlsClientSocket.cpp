/*
 * Runs the server side of one TLS connection on a socket without blocking the thread, driven by
 * two notifiers of the Qt event loop. The events first carry the handshake; after it, a readable
 * socket tells the owner to call Read, and a writable one sends on what Write had to hold back.
 * The stage gates these steps, and once it is Closed nothing more is read or written. OpenSSL may
 * hold bytes the notifiers know nothing of, so those are announced separately. The object owns the
 * descriptor, and Abort closes it.
 */
#include "linkor/server/TlsClientSocket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QMetaObject>
#include <cerrno>

#include "linkor/wire/SocketBio.h"

namespace {

// The descriptor's bytes go with MSG_NOSIGNAL, so that a client that went
// away gives an error instead of a SIGPIPE that ends the server.
int BioWrite(BIO* bio, const char* data, int size) {
    // A retry flag left from an earlier call would make OpenSSL take a real failure for a wait.
    BIO_clear_retry_flags(bio);
    const ssize_t n = ::send(static_cast<int>(BIO_get_fd(bio, nullptr)), data,
                             static_cast<std::size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT);
    // Marked for retry, the call ends as SSL_ERROR_WANT_WRITE; any other error stays unmarked and
    // ends the connection. MSG_DONTWAIT keeps the call from blocking even on a blocking
    // descriptor.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        BIO_set_retry_write(bio);
    }
    return static_cast<int>(n);
}

int BioRead(BIO* bio, char* data, int size) {
    BIO_clear_retry_flags(bio);
    const ssize_t n = ::recv(static_cast<int>(BIO_get_fd(bio, nullptr)), data,
                             static_cast<std::size_t>(size), MSG_DONTWAIT);
    // A result of 0 means the client closed its side; it is passed on without the retry mark, so
    // OpenSSL sees the end and not a wait.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        BIO_set_retry_read(bio);
    }
    return static_cast<int>(n);
}

// Made once, on first use, and shared by all sockets; C++ makes that first use safe between
// threads.
const BIO_METHOD* SocketMethod() {
    static BIO_METHOD* const method = MakeSocketBioMethod("server socket", BioWrite, BioRead);
    return method;
}

}  // namespace

TlsClientSocket::TlsClientSocket(int descriptor, SSL_CTX* context, QObject* parent)
    : ClientSocket(parent),
      descriptor_(descriptor),
      ssl_(SSL_new(context), &SSL_free),
      readNotifier_(descriptor, QSocketNotifier::Read),
      writeNotifier_(descriptor, QSocketNotifier::Write) {
    // Small writes leave at once instead of waiting for earlier ones to be acknowledged.
    const int one = 1;
    ::setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A socket is writable nearly all the time, so this notifier is on only while something waits
    // to be sent; otherwise it would fire at every turn of the event loop.
    writeNotifier_.setEnabled(false);
    connect(&readNotifier_, &QSocketNotifier::activated, this, &TlsClientSocket::OnReadable);
    connect(&writeNotifier_, &QSocketNotifier::activated, this, &TlsClientSocket::OnWritable);
    BIO* bio = ssl_ ? BIO_new(SocketMethod()) : nullptr;
    if (!bio) {
        stage_ = Stage::Closed;
        readNotifier_.setEnabled(false);
        // Queued, because nobody can have connected to the signal while the constructor still
        // runs.
        QMetaObject::invokeMethod(this, &TlsClientSocket::HandshakeFailed, Qt::QueuedConnection);
        return;
    }
    // With BIO_NOCLOSE, freeing the channel leaves the descriptor open, so Abort is the one place
    // that closes it.
    BIO_set_fd(bio, descriptor_, BIO_NOCLOSE);
    // One BIO serves both directions, and the channel takes it over and frees it.
    SSL_set_bio(ssl_.get(), bio, bio);
    SSL_set_accept_state(ssl_.get());
}

TlsClientSocket::~TlsClientSocket() {
    Abort();
}

// Called again on each event until OpenSSL reports an end, and each call goes on where the last
// stopped. SSL_get_error also looks at the thread's error queue, which other connections on the
// thread share, so it is cleared before the call.
void TlsClientSocket::Handshake() {
    ERR_clear_error();
    const int result = SSL_do_handshake(ssl_.get());
    if (result == 1) {
        stage_ = Stage::Open;
        writeNotifier_.setEnabled(false);
        // SetReading during the handshake only stored the wish; it takes effect here.
        readNotifier_.setEnabled(reading_);
        emit Encrypted();
        // The client's first data may have come in together with the end of its handshake. It then
        // lies in OpenSSL, and the read notifier would not fire for it.
        ReadableWhenHeld();
        return;
    }
    const int sslError = SSL_get_error(ssl_.get(), result);
    if (sslError == SSL_ERROR_WANT_READ || sslError == SSL_ERROR_WANT_WRITE) {
        readNotifier_.setEnabled(sslError == SSL_ERROR_WANT_READ);
        writeNotifier_.setEnabled(sslError == SSL_ERROR_WANT_WRITE);
        return;
    }
    ERR_clear_error();
    stage_ = Stage::Closed;
    readNotifier_.setEnabled(false);
    writeNotifier_.setEnabled(false);
    emit HandshakeFailed();
}

void TlsClientSocket::OnReadable() {
    if (stage_ == Stage::Handshake) {
        Handshake();
        return;
    }
    empty_ = false;
    if (readWantsWrite_) {
        return;
    }
    TellReadable();
}

void TlsClientSocket::OnWritable() {
    if (stage_ == Stage::Handshake) {
        Handshake();
        return;
    }
    // An earlier Read stopped because the channel had to send first. Now that it can, the owner is
    // told to read again.
    if (readWantsWrite_) {
        readWantsWrite_ = false;
        empty_ = false;
        TellReadable();
    }
    Flush();
}

void TlsClientSocket::ReadableWhenHeld() {
    if (stage_ == Stage::Open && reading_ && SSL_has_pending(ssl_.get()) == 1) {
        // Queued, so the owner is not called back from inside its own call. The stage is checked
        // again because the socket may have closed before the event loop gets here.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (stage_ == Stage::Open) {
                    empty_ = false;
                    TellReadable();
                }
            },
            Qt::QueuedConnection);
    }
}

// Gives -1 once the connection has ended or failed, and 0 when nothing is there yet. A caller may
// read in a loop until 0: the empty mark then answers without another call into OpenSSL.
qint64 TlsClientSocket::Read(char* into, qint64 most) {
    if (stage_ != Stage::Open) {
        return stage_ == Stage::Closed ? -1 : 0;
    }
    if (empty_ || most <= 0) {
        return 0;
    }
    ERR_clear_error();
    const int count = SSL_read(ssl_.get(), into, most > INT_MAX ? INT_MAX : static_cast<int>(most));
    if (count > 0) {
        // A short read with nothing left in the channel: the socket is
        // empty too, or its notifier fires again.
        empty_ = count < most && SSL_has_pending(ssl_.get()) != 1;
        return count;
    }
    const int sslError = SSL_get_error(ssl_.get(), count);
    if (sslError == SSL_ERROR_WANT_READ) {
        empty_ = true;
        return 0;
    }
    if (sslError == SSL_ERROR_WANT_WRITE) {
        // The channel must send before it reads on: the write notifier
        // tells when.
        readWantsWrite_ = true;
        empty_ = true;
        writeNotifier_.setEnabled(true);
        return 0;
    }
    ERR_clear_error();
    return -1;
}

// Returns how many bytes this call added to the held ones, 0 when all went out. If 600 of 1000 go,
// 400 are held and 400 is returned; a further write of 50 is queued whole and returns 50.
// TellWritten reports held bytes as they leave.
qint64 TlsClientSocket::Write(QByteArrayView bytes) {
    if (stage_ != Stage::Open) {
        return 0;
    }
    // Bytes must queue behind those already held, or they would overtake them in the stream.
    if (held_.size() > heldStart_) {
        held_.append(bytes.data(), bytes.size());
        return bytes.size();
    }
    ERR_clear_error();
    const int written = SSL_write(ssl_.get(), bytes.data(), static_cast<int>(bytes.size()));
    qsizetype sent = written > 0 ? written : 0;
    if (written <= 0) {
        const int sslError = SSL_get_error(ssl_.get(), written);
        if (sslError != SSL_ERROR_WANT_WRITE && sslError != SSL_ERROR_WANT_READ) {
            ERR_clear_error();
            // Told once the event loop turns, as a close is.
            QMetaObject::invokeMethod(
                this, [this] { TellGone(); }, Qt::QueuedConnection);
            return 0;
        }
    }
    if (sent == bytes.size()) {
        return 0;
    }
    // Copied, because the caller's bytes need not outlive the call.
    held_ = bytes.sliced(sent).toByteArray();
    heldStart_ = 0;
    writeNotifier_.setEnabled(true);
    return held_.size();
}

// Makes one write for each event. While bytes are left the notifier stays on and brings it back
// here.
void TlsClientSocket::Flush() {
    if (stage_ != Stage::Open || held_.size() == heldStart_) {
        writeNotifier_.setEnabled(false);
        return;
    }
    ERR_clear_error();
    const qsizetype left = held_.size() - heldStart_;
    const int written = SSL_write(ssl_.get(), held_.constData() + heldStart_,
                                  left > INT_MAX ? INT_MAX : static_cast<int>(left));
    if (written <= 0) {
        const int sslError = SSL_get_error(ssl_.get(), written);
        if (sslError != SSL_ERROR_WANT_WRITE && sslError != SSL_ERROR_WANT_READ) {
            ERR_clear_error();
            TellGone();
        }
        return;
    }
    // With 1000 bytes held, a write of 300 only moves the start; another 300 moves it to 600, past
    // half, so the front is dropped and 400 bytes remain from 0.
    heldStart_ += written;
    if (heldStart_ == held_.size()) {
        held_.resize(0);
        heldStart_ = 0;
        writeNotifier_.setEnabled(false);
    } else if (heldStart_ >= held_.size() / 2) {
        // What went is dropped once it is the larger part, so a slow
        // client's bytes are not copied for every write.
        held_.remove(0, heldStart_);
        heldStart_ = 0;
    }
    TellWritten(written);
    // The stage and the held bytes are looked at again, because the owner may have closed the
    // socket or written more when told.
    if (closing_ && stage_ == Stage::Open && held_.isEmpty()) {
        SSL_shutdown(ssl_.get());
        ERR_clear_error();
        TellGone();
    }
}

// Turning reading on also announces bytes OpenSSL already holds, for which the notifier would stay
// silent.
void TlsClientSocket::SetReading(bool reading) {
    reading_ = reading;
    if (stage_ == Stage::Open && readNotifier_.isEnabled() != reading) {
        readNotifier_.setEnabled(reading);
        ReadableWhenHeld();
    }
}

// With bytes still held, only the wish is noted, and Flush closes after the last of them.
// SSL_shutdown is called once, which sends the closing notice without waiting for the client's.
void TlsClientSocket::CloseAfterWrites() {
    closing_ = true;
    if (held_.size() == heldStart_) {
        if (stage_ == Stage::Open) {
            SSL_shutdown(ssl_.get());
            ERR_clear_error();
        }
        TellGone();
    }
}

// The descriptor of -1 marks the work as done, so the destructor may call this after an earlier
// Abort. The notifiers go off before the close, since the system may give the same number to
// another socket at once.
void TlsClientSocket::Abort() {
    if (descriptor_ < 0) {
        return;
    }
    stage_ = Stage::Closed;
    readNotifier_.setEnabled(false);
    writeNotifier_.setEnabled(false);
    ::close(descriptor_);
    descriptor_ = -1;
    held_.clear();
    heldStart_ = 0;
}

// Empty when the system cannot name the peer, as after Abort, when the descriptor is -1.
QString TlsClientSocket::PeerAddress() const {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(descriptor_, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
        return QString();
    }
    return QHostAddress(reinterpret_cast<sockaddr*>(&peer)).toString();
}
