#pragma once

#include <openssl/ssl.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

// The least a program must do for calls over TLS without this library:
// connect, handshake with the server's certificate checked against one CA
// file (the context made once, as the component keeps its own), then each
// request written whole and its reply read until a read ends with the end
// byte. Without TLS the same exchanges go over the bare socket.
class RawTlsClient {
  public:
    explicit RawTlsClient(const QString& caFile);
    ~RawTlsClient();
    RawTlsClient(const RawTlsClient&) = delete;
    RawTlsClient& operator=(const RawTlsClient&) = delete;

    bool Ready() const { return context_ != nullptr; }
    // One connection through all the requests; false, saying why in
    // Error(), when one step fails.
    bool Run(int port, const std::vector<QByteArray>& requests);
    const QString& Error() const { return error_; }

    // A connection kept open for exchanges one at a time.
    bool Open(int port, bool tls);
    bool Exchange(const QByteArray& request);
    // The last reply's bytes (as far as the buffer holds).
    QByteArray LastReply() const { return QByteArray(buffer_, lastReplySize_); }
    void Close();

  private:
    int Read(char* into, int size);

    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context_;
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl_{nullptr, &SSL_free};
    int fd_ = -1;
    QString error_;
    int lastReplySize_ = 0;
    char buffer_[32767];
};
