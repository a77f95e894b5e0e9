#pragma once

#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QSslServer>

#include "linkor/server/HostPort.h"
#include "linkor/server/sts/Identities.h"

class QSslSocket;

// The demo token service: HTTPS, a client certificate required and checked
// against the client CA; a POST of a WS-Trust Validate request to the
// service path is answered with a signed assertion for the identity that
// the certificate's common name names.
class TokenService : public QObject {
    Q_OBJECT
  public:
    struct Settings {
        QSslConfiguration tls;
        Identities identities;
        QByteArray signingKey;
        qint64 lifetimeSeconds = 300;
    };

    explicit TokenService(Settings settings, QObject* parent = nullptr);

    bool Listen(const HostPort& address, QString& error);
    QString ListeningAddress() const;

    static inline const QString Path = QStringLiteral("/STS/RequestSecurityToken");

  private:
    void Accept();
    void Serve(QSslSocket* socket);
    void Answer(QSslSocket* socket, const QByteArray& request);

    Settings settings_;
    QSslServer server_;
};
