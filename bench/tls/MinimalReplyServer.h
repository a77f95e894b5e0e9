#pragma once

#include <openssl/ssl.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <thread>

// The least a server must do to answer small calls, in clear or over TLS
// with plain OpenSSL on a blocking socket: for one connection, each request
// read until a read ends with the end byte, then the same reply written
// whole. What it costs a call over TLS beyond the same in clear is the floor
// the demo server's own TLS path is measured against.
class MinimalReplyServer {
  public:
    // Over TLS when `certificate` and `key` are given.
    MinimalReplyServer(QByteArray reply, const QString& certificate, const QString& key);
    ~MinimalReplyServer();
    MinimalReplyServer(const MinimalReplyServer&) = delete;
    MinimalReplyServer& operator=(const MinimalReplyServer&) = delete;

    bool Listening() const { return listener_ >= 0; }
    int Port() const { return port_; }

  private:
    void Serve();
    int Read(SSL* ssl, int fd, char* into, int size);

    QByteArray reply_;
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context_{nullptr, &SSL_CTX_free};
    int listener_ = -1;
    int port_ = 0;
    char buffer_[32767];
    std::thread thread_;
};
