#pragma once

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslSocket>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

#include "linkor/server/Records.h"
#include "linkor/wire/ReplyReader.h"

// Asks an authenticating server, over the same wire protocol and without
// blocking, whether a visitor token is genuine and whose it is. It reports
// once, with the identity or with the reason it has none, then deletes
// itself; with its parent it goes silently.
class VisitorCheck : public QObject {
    Q_OBJECT
  public:
    using Done = std::function<void(const std::optional<VisitorIdentity>&, const QString& reason)>;

    struct Request {
        QString host;
        int port = 0;
        QString token;
        QString peerSecret;
        int timeoutMs = 10000;
        // Empty: in clear; else over TLS, trusting these CAs.
        QList<QSslCertificate> tlsAuthorities;
    };

    static void Start(const Request& request, QObject* parent, Done done);

  private:
    VisitorCheck(const Request& request, QObject* parent, Done done);

    void OnConnected();
    void OnReadyRead();
    void OnReply(const QString& security, const QStringList& lines);
    void Finish(const std::optional<VisitorIdentity>& identity, const QString& reason);
    QString Where() const;

    enum class Step { Connecting, Handshake, Check, Finished };

    Request request_;
    Done done_;
    QSslSocket socket_;
    QTimer deadline_;
    ReplyReader reader_;
    Step step_ = Step::Connecting;
};
