#pragma once

#include <openssl/ssl.h>

#include <QSslConfiguration>
#include <QString>
#include <memory>

// The server's TLS settings as an OpenSSL context, for connections that run
// TLS on their own descriptor: the same certificate chain and key, TLS 1.2 or
// later, and, when the settings name client CAs, a client certificate of one
// of them demanded. Null with the reason in `error` when they can't be used.
std::shared_ptr<SSL_CTX> MakeServerTlsContext(const QSslConfiguration& configuration,
                                              QString& error);
