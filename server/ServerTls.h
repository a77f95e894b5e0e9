#pragma once

#include <QSslConfiguration>
#include <QString>
#include <optional>

// The server's side of TLS: its certificate chain and key from PEM files and,
// when `clientCaFile` is given, the CAs whose client certificates it demands.
// Empty optional with the reason in `error` when they can't be used.
std::optional<QSslConfiguration> LoadServerTls(const QString& certificateFile,
                                               const QString& keyFile, const QString& clientCaFile,
                                               QString& error);
