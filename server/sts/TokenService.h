#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslConfiguration>
#include <memory>

#include "linkor/server/HostPort.h"
#include "linkor/server/sts/Identities.h"

class QSslSocket;

// The demo token service: HTTPS, a client certificate required and checked
// against the client CA; a POST of a WS-Trust Validate request to the
// service path is answered with a signed assertion for the identity that
// the certificate's common name names. Connections are taken at once and
// counted per client address; one that has not finished its TLS handshake
// within the handshake limit is dropped, so connections that never start TLS
// hold nothing but their own place.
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
    ~TokenService() override;

    bool Listen(const HostPort& address, QString& error);
    QString ListeningAddress() const;

    static inline const QString Path = QStringLiteral("/STS/RequestSecurityToken");
    static constexpr int HandshakeLimitMs = 5000;
    static constexpr int MaxConnectionsPerAddress = 8;
    static constexpr int MaxConnections = 4000;

  private:
    class Acceptor;

    void Accept(qintptr descriptor);
    void AwaitHandshake(QSslSocket* socket);
    void Serve(QSslSocket* socket);
    void Answer(QSslSocket* socket, const QByteArray& request);
    void Release(const QString& address);

    Settings settings_;
    std::unique_ptr<Acceptor> server_;
    QHash<QString, int> perAddress_;
    int connections_ = 0;
};
