/*
 * Records each complete HTTPS request and answers it with whatever status, type and body the test
 * has set by then. The constructor loads the service's certificate and key and listens on a free
 * loopback port. Each accepted socket gets its own buffer, in which a closure gathers bytes until
 * the headers and the announced body are in. All of it is driven by Qt signals, so nothing is
 * answered unless an event loop turns on the test's thread.
 */
#include "tests/token/ScriptedHttpsServer.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <memory>

#include "tests/token/TestPki.h"

namespace {

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

ScriptedHttpsServer::ScriptedHttpsServer(const TestPki& pki) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(
        QSslCertificate::fromData(FileBytes(pki.ServiceCertificate()), QSsl::Pem));
    tls.setPrivateKey(QSslKey(FileBytes(pki.ServiceKey()), QSsl::Ec, QSsl::Pem));
    // The client is not asked for a certificate, so this server cannot tell whether one was set
    // up.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(tls);
    connect(&server_, &QSslServer::pendingConnectionAvailable, this, &ScriptedHttpsServer::Accept);
    server_.listen(QHostAddress::LocalHost, 0);
}

QString ScriptedHttpsServer::Url() const {
    return QStringLiteral("https://127.0.0.1:%1/STS/RequestSecurityToken")
        .arg(server_.serverPort());
}

void ScriptedHttpsServer::Accept() {
    while (server_.hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
        if (socket == nullptr) {
            continue;
        }
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // The closure shares ownership, because the buffer has to outlive this call and keep a
        // request that comes in pieces.
        auto buffer = std::make_shared<QByteArray>();
        const auto read = [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) {
                return;
            }
            const QByteArray headers = buffer->left(end);
            qsizetype length = 0;
            for (const QByteArray& line : headers.split('\n')) {
                if (line.toLower().startsWith("content-length:")) {
                    length = line.mid(15).trimmed().toLongLong();
                }
            }
            // With headers of 100 bytes and a content length of 50, the request is complete at 154
            // bytes, 4 being the blank line's.
            if (buffer->size() - end - 4 < length) {
                return;
            }
            ++requests_;
            lastHeaders_ = headers;
            lastBody_ = buffer->mid(end + 4, length);
            buffer->clear();
            if (stall) {
                return;
            }
            socket->write("HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\nContent-Type: " +
                          contentType + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        };
        connect(socket, &QSslSocket::readyRead, this, read);
        // Bytes may have arrived before the signal was connected, and no signal would announce
        // those again.
        read();
    }
}
