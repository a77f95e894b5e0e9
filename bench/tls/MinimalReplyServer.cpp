/*
 * Answers the requests of one accepted connection with a fixed reply on a background thread,
 * through OpenSSL when a certificate was given and on the bare socket otherwise. The constructor
 * finishes the TLS setup and the listening before it starts the thread, so a failure in either
 * leaves listener_ at -1 and no thread to join. Serve then runs until a read or a write fails. The
 * destructor waits for that, so a connected client has to close before the server is destroyed.
 */
#include "MinimalReplyServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

#include "linkor/wire/MessageEncoding.h"
#include "tests/support/RawLoopback.h"

namespace {

// Bounds the one connection's life: far more requests than any benchmark sends.
constexpr int MaxRequests = 10'000'000;
// Running out of these reads leaves the request unended, which closes the connection without a
// reply.
constexpr int MaxReadsPerRequest = 1 << 16;

}  // namespace

MinimalReplyServer::MinimalReplyServer(QByteArray reply, const QString& certificate,
                                       const QString& key)
    : reply_(std::move(reply)) {
    if (!certificate.isEmpty()) {
        context_.reset(SSL_CTX_new(TLS_server_method()));
        if (!context_ ||
            SSL_CTX_use_certificate_chain_file(context_.get(),
                                               certificate.toLocal8Bit().constData()) != 1 ||
            SSL_CTX_use_PrivateKey_file(context_.get(), key.toLocal8Bit().constData(),
                                        SSL_FILETYPE_PEM) != 1) {
            return;
        }
    }
    listener_ = ListenOnLoopback(port_);
    if (listener_ < 0) {
        return;
    }
    thread_ = std::thread([this] { Serve(); });
}

MinimalReplyServer::~MinimalReplyServer() {
    if (listener_ >= 0) {
        // Wakes an accept still waiting for its client.
        ::shutdown(listener_, SHUT_RDWR);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    // Closed after the join, since Serve may still be using the descriptor until then.
    if (listener_ >= 0) {
        ::close(listener_);
    }
}

int MinimalReplyServer::Read(SSL* ssl, int fd, char* into, int size) {
    if (ssl) {
        return SSL_read(ssl, into, size);
    }
    return static_cast<int>(::recv(fd, into, static_cast<std::size_t>(size), 0));
}

void MinimalReplyServer::Serve() {
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) {
        return;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // SSL_set_fd does not hand over the descriptor, so fd is still closed separately below.
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(context_ ? SSL_new(context_.get()) : nullptr,
                                                  &SSL_free);
    if (ssl) {
        SSL_set_fd(ssl.get(), fd);
    }
    bool open = !ssl || SSL_accept(ssl.get()) == 1;
    for (int request = 0; open && request < MaxRequests; ++request) {
        bool ended = false;
        for (int round = 0; !ended && round < MaxReadsPerRequest; ++round) {
            const int n = Read(ssl.get(), fd, buffer_, sizeof buffer_);
            if (n <= 0) {
                open = false;
                break;
            }
            // Just the last byte of a read is tested: a request arriving as 25 and then 15 bytes
            // takes two rounds, the second overwriting the first in buffer_, as the content is not
            // needed.
            ended = buffer_[n - 1] == EndOfMessage;
        }
        open = open && ended &&
               (ssl ? SSL_write(ssl.get(), reply_.constData(), static_cast<int>(reply_.size())) ==
                          reply_.size()
                    : ::send(fd, reply_.constData(), static_cast<std::size_t>(reply_.size()),
                             MSG_NOSIGNAL) == reply_.size());
    }
    ::close(fd);
}
