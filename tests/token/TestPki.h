#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A fresh demo PKI for one test (scripts/make-demo-pki.sh in a temporary
// directory): a CA, the token service's certificate, one client
// certificate per name, and the key the service shares with the server.
class TestPki {
  public:
    explicit TestPki(const QStringList& clientNames = {QStringLiteral("jdoe")});

    bool Valid() const { return error_.isEmpty(); }
    const QString& Error() const { return error_; }

    QString File(const QString& name) const { return dir_.filePath(name); }
    QString CaFile() const { return File(QStringLiteral("ca.pem")); }
    QString ServiceCertificate() const { return File(QStringLiteral("sts.pem")); }
    QString ServiceKey() const { return File(QStringLiteral("sts.key")); }
    QString ClientCertificate(const QString& name) const { return File(name + ".pem"); }
    QString ClientKey(const QString& name) const { return File(name + ".key"); }
    QString SigningKeyFile() const { return File(QStringLiteral("signing.key")); }
    QByteArray SigningKey() const;

  private:
    QTemporaryDir dir_;
    QString error_;
};

// Points this user's token request at `serviceUrl`, trusting `caFile`, with
// the client certificate and key given (the settings a deployment makes).
void ProvisionTokenClient(const QString& serviceUrl, const QString& caFile,
                          const QString& certificate, const QString& key);
