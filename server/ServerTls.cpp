/*
 * Builds the listener's TLS configuration from PEM files and reads CA lists. LoadServerTls and
 * LoadAuthorities both read through ReadPem, which bounds the size, and the first failure ends the
 * work with its reason in `error`. LoadServerTls calls LoadAuthorities only when client
 * certificates are wanted.
 */
#include "linkor/server/ServerTls.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

namespace {

constexpr qint64 MaxPemBytes = 1 << 20;

bool ReadPem(const QString& path, const char* what, QByteArray& bytes, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read the TLS %1 %2: %3")
                    .arg(QLatin1String(what), path, file.errorString());
        return false;
    }
    // One byte beyond the limit is asked for, so a file of exactly 1,048,576 bytes passes and a
    // longer one shows itself without being read whole.
    bytes = file.read(MaxPemBytes + 1);
    if (bytes.size() > MaxPemBytes) {
        error =
            QStringLiteral("The TLS %1 %2 is larger than 1 MiB.").arg(QLatin1String(what), path);
        return false;
    }
    return true;
}

}  // namespace

std::optional<QSslConfiguration> LoadServerTls(const QString& certificateFile,
                                               const QString& keyFile, const QString& clientCaFile,
                                               QString& error) {
    QByteArray certificatePem;
    QByteArray keyPem;
    if (!ReadPem(certificateFile, "certificate", certificatePem, error) ||
        !ReadPem(keyFile, "key", keyPem, error)) {
        return std::nullopt;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificatePem, QSsl::Pem);
    if (chain.isEmpty()) {
        error = QStringLiteral("%1 holds no PEM certificate.").arg(certificateFile);
        return std::nullopt;
    }
    // QSslKey must be told the algorithm, so EC is tried first and RSA when that gives a null key.
    QSslKey key(keyPem, QSsl::Ec, QSsl::Pem);
    if (key.isNull()) {
        key = QSslKey(keyPem, QSsl::Rsa, QSsl::Pem);
    }
    if (key.isNull()) {
        error =
            QStringLiteral("%1 holds no PEM key without a passphrase (RSA or EC).").arg(keyFile);
        return std::nullopt;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    if (!clientCaFile.isEmpty()) {
        const std::optional<QList<QSslCertificate>> authorities =
            LoadAuthorities(clientCaFile, error);
        if (!authorities) {
            return std::nullopt;
        }
        // Replaces the default CA list, so only clients certified by these authorities pass.
        // VerifyPeer then makes the certificate mandatory.
        configuration.setCaCertificates(*authorities);
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    }
    return configuration;
}

std::optional<QList<QSslCertificate>> LoadAuthorities(const QString& caFile, QString& error) {
    QByteArray pem;
    if (!ReadPem(caFile, "CA file", pem, error)) {
        return std::nullopt;
    }
    const QList<QSslCertificate> authorities = QSslCertificate::fromData(pem, QSsl::Pem);
    // Bytes without a certificate give an empty list, not an error, so emptiness is the test.
    if (authorities.isEmpty()) {
        error = QStringLiteral("%1 holds no PEM certificate.").arg(caFile);
        return std::nullopt;
    }
    return authorities;
}
