#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <optional>

#include "linkor/base/Export.h"

// Certificates and private keys read from PEM files of at most 1 MiB, for
// every TLS peer of the system. `what` names the file in the error texts
// ("certificate", "key", "CA file"); on failure `error` says which file and
// why.
LINKOR_EXPORT std::optional<QList<QSslCertificate>> ReadPemCertificates(const QString& path,
                                                                        const char* what,
                                                                        QString& error);
// An RSA or EC key without a passphrase.
LINKOR_EXPORT std::optional<QSslKey> ReadPemPrivateKey(const QString& path, const char* what,
                                                       QString& error);
