#pragma once

#include <openssl/ssl.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

// The least a program must do for a first call over TLS without this
// library: connect, handshake with the server's certificate checked against
// one CA file (the context made once, as the component keeps its own), then
// each request written whole and its reply read until a read ends with the
// end byte.
class RawTlsClient {
  public:
    explicit RawTlsClient(const QString& caFile);
    bool Ready() const { return context_ != nullptr; }
    // One connection through all the requests; false, saying why in
    // Error(), when one step fails.
    bool Run(int port, const std::vector<QByteArray>& requests);
    const QString& Error() const { return error_; }

  private:
    bool Exchange(SSL* ssl, const QByteArray& request);

    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context_;
    QString error_;
    char buffer_[32767];
};
