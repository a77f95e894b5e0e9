#pragma once

#include <QString>

// Where the token service is and how to reach it safely.
namespace TokenServiceKey {
// Machine key whose first value is the token service's address.
inline const QString Service = QStringLiteral("Software\\Mervo\\Common\\IAM");
// Machine value "CAFile": a further CA (PEM) that may sign the service's
// certificate, besides the system's. User values "CertificateFile" and
// "KeyFile": the user's client certificate and its unencrypted key (PEM).
inline const QString Tls = QStringLiteral("Software\\Mervo\\Common\\IAM\\TLS");
inline const QString CAFile = QStringLiteral("CAFile");
inline const QString CertificateFile = QStringLiteral("CertificateFile");
inline const QString KeyFile = QStringLiteral("KeyFile");
}  // namespace TokenServiceKey

// Used when no address is configured: fails at once, on this computer.
inline const QString DefaultTokenServiceAddress =
    QStringLiteral("https://localhost:9301/STS/RequestSecurityToken");

// The data of the first value under the service key, cut at its first "=";
// the default address when that is empty or the key is missing; empty (ask
// nothing) when the key exists but holds no value.
QString GetSTSServer();

// True when the machine names a token service (the key holds a value).
bool TokenServiceConfigured();

struct TokenServiceTls {
    QString caFile;
    QString certificateFile;
    QString keyFile;
};
TokenServiceTls ReadTokenServiceTls();
