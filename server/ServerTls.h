#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <optional>

// The server's side of TLS: its certificate chain and key from PEM files and,
// when `clientCaFile` is given, the CAs whose client certificates it demands.
// Empty optional with the reason in `error` when they can't be used.
std::optional<QSslConfiguration> LoadServerTls(const QString& certificateFile,
                                               const QString& keyFile, const QString& clientCaFile,
                                               QString& error);

// The PEM certificates of a CA file; empty optional with the reason in `error`.
std::optional<QList<QSslCertificate>> LoadAuthorities(const QString& caFile, QString& error);
