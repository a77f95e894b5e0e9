/*
 * Turns PEM files into a TLS configuration in a fixed order: certificate chain, private key, then
 * the optional client CAs. The first file that can't be read ends the work, so a caller gets a
 * complete configuration or none.
 */
#include "linkor/server/ServerTls.h"

#include <QSslCertificate>
#include <QSslKey>

#include "linkor/wire/PemFiles.h"

std::optional<QSslConfiguration> LoadServerTls(const QString& certificateFile,
                                               const QString& keyFile, const QString& clientCaFile,
                                               QString& error) {
    const std::optional<QList<QSslCertificate>> chain =
        ReadPemCertificates(certificateFile, "certificate", error);
    if (!chain) {
        return std::nullopt;
    }
    const std::optional<QSslKey> key = ReadPemPrivateKey(keyFile, "key", error);
    if (!key) {
        return std::nullopt;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(*chain);
    configuration.setPrivateKey(*key);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    // Without a CA file, clients are not asked for a certificate. Only a CA file that loads
    // switches this to VerifyPeer below.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    if (!clientCaFile.isEmpty()) {
        const std::optional<QList<QSslCertificate>> authorities =
            LoadAuthorities(clientCaFile, error);
        if (!authorities) {
            return std::nullopt;
        }
        // Replaces the CA list taken from the default configuration, so client certificates are
        // judged against these CAs and not the system's.
        configuration.setCaCertificates(*authorities);
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    }
    return configuration;
}

std::optional<QList<QSslCertificate>> LoadAuthorities(const QString& caFile, QString& error) {
    return ReadPemCertificates(caFile, "CA file", error);
}
