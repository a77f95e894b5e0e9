/*
 * Takes one client on loopback, completes a TLS handshake with it as the server, and copies bytes
 * both ways between it and a plain connection until a side closes, a transfer falls short or the
 * limit passes. The constructor fills port_ or error_ before it starts the thread, so both can be
 * read without a lock. The destructor sets stopping_, which the loops look at between poll slices,
 * and joins before it closes the listener that the thread uses.
 */
#include "TlsRelay.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "tests/support/RawLoopback.h"

namespace {

constexpr int PollSliceMs = 50;
constexpr auto RelayLimit = std::chrono::seconds(30);

}  // namespace

TlsRelay::TlsRelay(const QString& certificateFile, const QString& keyFile, int targetPort)
    : certificateFile_(certificateFile), keyFile_(keyFile), targetPort_(targetPort) {
    listener_ = ListenOnLoopback(port_, 4);
    if (listener_ < 0) {
        error_ = QStringLiteral("the relay cannot listen");
        return;
    }
    thread_ = std::thread([this] { Serve(); });
}

TlsRelay::~TlsRelay() {
    stopping_ = true;
    // There is no thread to join when the constructor could not listen.
    if (thread_.joinable()) {
        thread_.join();
    }
    ::close(listener_);
}

void TlsRelay::Serve() {
    const auto end = std::chrono::steady_clock::now() + RelayLimit;
    const auto open = [&] { return !stopping_ && std::chrono::steady_clock::now() < end; };
    pollfd waiting{listener_, POLLIN, 0};
    while (open() && ::poll(&waiting, 1, PollSliceMs) == 0) {
    }
    if (!open()) {
        return;
    }
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    const int target = ConnectToLoopback(targetPort_);
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_server_method()),
                                                              SSL_CTX_free);
    SSL_CTX_use_certificate_chain_file(context.get(), certificateFile_.toLocal8Bit().constData());
    SSL_CTX_use_PrivateKey_file(context.get(), keyFile_.toLocal8Bit().constData(),
                                SSL_FILETYPE_PEM);
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), SSL_free);
    SSL_set_fd(ssl.get(), client);
    if (client >= 0 && target >= 0 && SSL_accept(ssl.get()) == 1) {
        char buffer[16384];
        while (open()) {
            pollfd both[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
            // Bytes that OpenSSL has already decrypted do not make the socket readable, so they
            // are asked for first. When they skip the poll, both revents stay 0 and the target is
            // not read in that round.
            if (SSL_pending(ssl.get()) == 0 && ::poll(both, 2, PollSliceMs) <= 0) {
                continue;
            }
            if (SSL_pending(ssl.get()) > 0 || (both[0].revents & (POLLIN | POLLHUP))) {
                const int n = SSL_read(ssl.get(), buffer, sizeof(buffer));
                if (n <= 0 || ::send(target, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) {
                    break;
                }
            }
            if (both[1].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = ::recv(target, buffer, sizeof(buffer), 0);
                if (n <= 0 || SSL_write(ssl.get(), buffer, static_cast<int>(n)) != n) {
                    break;
                }
            }
        }
    }
    ERR_clear_error();
    // SSL_set_fd leaves the descriptor with the caller: freeing ssl does not close it.
    if (client >= 0) {
        ::close(client);
    }
    if (target >= 0) {
        ::close(target);
    }
}
