/*
 * Reads a size-limited PEM file into memory and parses it into certificates or a private key. Both
 * public functions get their bytes from one helper; on failure they return nullopt with the error
 * text set.
 */
#include "linkor/wire/PemFiles.h"

#include <QFile>

namespace {

constexpr qint64 MaxPemBytes = 1 << 20;

std::optional<QByteArray> ReadPem(const QString& path, const char* what, QString& error) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        // An empty path is never opened, so it needs its own reason in place of errorString().
        error = QStringLiteral("Cannot read the TLS %1 %2: %3")
                    .arg(QLatin1String(what), path,
                         path.isEmpty() ? QStringLiteral("no file is named") : file.errorString());
        return std::nullopt;
    }
    // Asks for one byte past the limit: 1048576 bytes pass, while 1048577 show that the file is
    // larger.
    QByteArray bytes = file.read(MaxPemBytes + 1);
    if (bytes.size() > MaxPemBytes) {
        error =
            QStringLiteral("The TLS %1 %2 is larger than 1 MiB.").arg(QLatin1String(what), path);
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

std::optional<QList<QSslCertificate>> ReadPemCertificates(const QString& path, const char* what,
                                                          QString& error) {
    const std::optional<QByteArray> pem = ReadPem(path, what, error);
    if (!pem) {
        return std::nullopt;
    }
    QList<QSslCertificate> certificates = QSslCertificate::fromData(*pem, QSsl::Pem);
    if (certificates.isEmpty()) {
        error = QStringLiteral("%1 holds no PEM certificate.").arg(path);
        return std::nullopt;
    }
    return certificates;
}

std::optional<QSslKey> ReadPemPrivateKey(const QString& path, const char* what, QString& error) {
    const std::optional<QByteArray> pem = ReadPem(path, what, error);
    if (!pem) {
        return std::nullopt;
    }
    // QSslKey must be told the algorithm and is null on a mismatch, so each is tried; without a
    // passphrase, an encrypted key stays null too.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa}) {
        QSslKey key(*pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull()) {
            return key;
        }
    }
    error = QStringLiteral("%1 holds no PEM key without a passphrase (RSA or EC).").arg(path);
    return std::nullopt;
}
