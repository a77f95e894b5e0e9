/*
 * Sends requests and reads their replies on one blocking loopback connection, where a set ssl_
 * routes both directions through OpenSSL and a null one leaves them on the bare socket. The
 * context is made once and serves each later TLS connection, while Open first closes whatever
 * connection came before. Run covers a whole connection from Open to Close; a caller that uses
 * Open directly follows it with Exchange and can fetch the reply from LastReply before the next
 * one.
 */
#include "RawTlsClient.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "linkor/wire/MessageEncoding.h"

namespace {

constexpr int MaxReadsPerReply = 1 << 16;

}  // namespace

RawTlsClient::RawTlsClient(const QString& caFile)
    : context_(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free) {
    if (!context_) {
        error_ = QStringLiteral("SSL_CTX_new failed");
        return;
    }
    SSL_CTX_set_min_proto_version(context_.get(), TLS1_2_VERSION);
    SSL_CTX_set_verify(context_.get(), SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_load_verify_locations(context_.get(), caFile.toLocal8Bit().constData(), nullptr) !=
        1) {
        error_ = QStringLiteral("cannot load the CA file %1").arg(caFile);
        // A null context is what makes Ready() false.
        context_.reset();
    }
}

RawTlsClient::~RawTlsClient() {
    Close();
}

bool RawTlsClient::Open(int port, bool tls) {
    Close();
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error_ = QStringLiteral("connect failed");
        // fd_ stays set after a failure; the next Open, Close or the destructor releases it.
        return false;
    }
    if (!tls) {
        return true;
    }
    ssl_.reset(SSL_new(context_.get()));
    // Makes the handshake also require that the certificate names this address; the chain check
    // alone would accept any certificate issued under the CA.
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_.get()), "127.0.0.1");
    SSL_set_fd(ssl_.get(), fd_);
    if (SSL_connect(ssl_.get()) != 1) {
        error_ = QStringLiteral("TLS handshake failed");
        return false;
    }
    return true;
}

void RawTlsClient::Close() {
    if (ssl_) {
        // Comes before the descriptor is closed because it sends the closing alert through it.
        SSL_shutdown(ssl_.get());
        ssl_.reset();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool RawTlsClient::Run(int port, const std::vector<QByteArray>& requests) {
    bool ok = Open(port, true);
    for (std::size_t i = 0; ok && i < requests.size(); ++i) {
        ok = Exchange(requests[i]);
    }
    Close();
    return ok;
}

int RawTlsClient::Read(char* into, int size) {
    if (ssl_) {
        return SSL_read(ssl_.get(), into, size);
    }
    return static_cast<int>(::recv(fd_, into, static_cast<std::size_t>(size), 0));
}

bool RawTlsClient::Exchange(const QByteArray& request) {
    const bool written =
        ssl_ ? SSL_write(ssl_.get(), request.constData(), static_cast<int>(request.size())) ==
                   request.size()
             : ::send(fd_, request.constData(), static_cast<std::size_t>(request.size()),
                      MSG_NOSIGNAL) == request.size();
    if (!written) {
        error_ = QStringLiteral("the request could not be written");
        return false;
    }
    lastReplySize_ = 0;
    for (int round = 0; round < MaxReadsPerReply; ++round) {
        const int n =
            Read(buffer_ + lastReplySize_, static_cast<int>(sizeof buffer_) - lastReplySize_);
        if (n <= 0) {
            // The server may close after the good-bye's reply.
            return round > 0 || request.contains("#BYE#");
        }
        lastReplySize_ += n;
        if (buffer_[lastReplySize_ - 1] == EndOfMessage) {
            return true;
        }
        // Starting over keeps room for the next read, since a read of size 0 would look like a
        // closed connection. LastReply then holds just the tail: a 40000-byte reply ends with
        // 40000 - 32767 = 7233 bytes.
        if (lastReplySize_ == static_cast<int>(sizeof buffer_)) {
            lastReplySize_ = 0;
        }
    }
    error_ = QStringLiteral("a reply did not end");
    return false;
}
