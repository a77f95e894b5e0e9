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
        context_.reset();
    }
}

bool RawTlsClient::Run(int port, const std::vector<QByteArray>& requests) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context_.get()), &SSL_free);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (!ok) {
        error_ = QStringLiteral("connect failed");
    } else {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), "127.0.0.1");
        SSL_set_fd(ssl.get(), fd);
        ok = SSL_connect(ssl.get()) == 1;
        if (!ok) {
            error_ = QStringLiteral("TLS handshake failed");
        }
    }
    for (std::size_t i = 0; ok && i < requests.size(); ++i) {
        ok = Exchange(ssl.get(), requests[i]);
    }
    if (ok) {
        SSL_shutdown(ssl.get());
    }
    ::close(fd);
    return ok;
}

bool RawTlsClient::Exchange(SSL* ssl, const QByteArray& request) {
    if (SSL_write(ssl, request.constData(), static_cast<int>(request.size())) != request.size()) {
        error_ = QStringLiteral("SSL_write failed");
        return false;
    }
    for (int round = 0; round < MaxReadsPerReply; ++round) {
        const int n = SSL_read(ssl, buffer_, sizeof buffer_);
        if (n <= 0) {
            // The server may close after the good-bye's reply.
            return round > 0 || request.contains("#BYE#");
        }
        if (buffer_[n - 1] == EndOfMessage) {
            return true;
        }
    }
    error_ = QStringLiteral("a reply did not end");
    return false;
}
