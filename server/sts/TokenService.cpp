/*
 * Turns each TLS connection into a single HTTP exchange that ends in a signed token or a
 * plain-text refusal. Listen opens the port, and Accept hands every waiting socket to Serve, which
 * gathers bytes until the headers and the declared body are complete. Answer then checks the XML,
 * maps the client certificate's common name to an identity and has SamlAssertion build the reply.
 * Request bytes live only as long as their socket, while settings_ and server_ are shared by all
 * connections.
 */
#include "linkor/server/sts/TokenService.h"

#include <QDateTime>
#include <QHostAddress>
#include <QSslSocket>
#include <QTimer>
#include <QXmlStreamReader>

#include "linkor/token/TokenRequestBody.h"

namespace {

constexpr qsizetype MaxHeaderBytes = 16 * 1024;
// The limit itself is still accepted: a declared length of 65536 passes, 65537 is refused.
constexpr qsizetype MaxBodyBytes = 64 * 1024;
constexpr int HandshakeTimeoutMs = 10000;
// Counted from Serve, after the handshake, so it comes on top of the handshake's own limit.
constexpr int ConnectionTimeoutMs = 15000;

void Reply(QSslSocket* socket, int status, const QByteArray& reason, const QByteArray& type,
           const QByteArray& body) {
    // Content-Length counts bytes, so callers must pass text that is already encoded.
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: " +
                  type + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\nCache-Control: no-store"
                  "\r\nConnection: close\r\n\r\n" +
                  body);
    // Pending data is still sent before the socket closes. The state leaves ConnectedState at
    // once, which stops Serve from reading a second request.
    socket->disconnectFromHost();
}

void Refuse(QSslSocket* socket, int status, const QByteArray& reason, const QByteArray& text) {
    Reply(socket, status, reason, "text/plain; charset=utf-8", text + '\n');
}

// A WS-Trust request of the Validate kind, and nothing but XML.
bool IsValidateRequest(const QByteArray& body) {
    QXmlStreamReader reader(body);
    bool validate = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // A document type could declare entities, so it ends the check before anything after it is
        // read.
        if (token == QXmlStreamReader::DTD) {
            return false;
        }
        if (token == QXmlStreamReader::StartElement &&
            reader.namespaceUri() == TokenRequestNamespace::WsTrust &&
            reader.name() == QLatin1String("RequestType")) {
            // A child element inside RequestType raises a reader error, which the final check
            // turns into a refusal.
            validate = reader.readElementText() == TokenRequestNamespace::ValidateRequestType;
        }
    }
    // The loop runs to the end of the body, so a matching element followed by broken XML is still
    // refused. An empty body is a reader error too.
    return !reader.hasError() && validate;
}

// The length the headers declare, or -1 when they declare none that is usable.
qsizetype ContentLength(const QList<QByteArray>& headerLines) {
    for (const QByteArray& line : headerLines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") {
            bool ok = false;
            // Trimming also drops the carriage return that splitting at line feeds leaves behind:
            // " 120\r" gives 120.
            const qsizetype length = line.mid(colon + 1).trimmed().toLongLong(&ok);
            return ok && length >= 0 ? length : -1;
        }
    }
    return -1;
}

}  // namespace

TokenService::TokenService(Settings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {
    server_.setSslConfiguration(settings_.tls);
    server_.setHandshakeTimeout(HandshakeTimeoutMs);
    // This signal comes after the handshake, so the peer certificate is already there when Answer
    // asks for it.
    connect(&server_, &QSslServer::pendingConnectionAvailable, this, &TokenService::Accept);
}

bool TokenService::Listen(const HostPort& address, QString& error) {
    const QHostAddress host(address.host);
    // QHostAddress takes numeric addresses only and resolves no names, so a host name ends here as
    // null.
    if (host.isNull() || !server_.listen(host, static_cast<quint16>(address.port))) {
        error = QStringLiteral("Cannot listen on %1:%2: %3")
                    .arg(address.host)
                    .arg(address.port)
                    .arg(server_.errorString());
        return false;
    }
    return true;
}

QString TokenService::ListeningAddress() const {
    const QHostAddress host = server_.serverAddress();
    // Brackets keep the port apart from the colons of an IPv6 address: ::1 with port 9301 becomes
    // [::1]:9301.
    const QString text = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(host.toString())
                             : host.toString();
    return QStringLiteral("%1:%2").arg(text).arg(server_.serverPort());
}

void TokenService::Accept() {
    while (server_.hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
        if (socket != nullptr) {
            Serve(socket);
        }
    }
}

void TokenService::Serve(QSslSocket* socket) {
    // Deletion waits for the event loop because the signal comes from the socket itself. The
    // timer, and the buffer held by the readyRead connection, go with it.
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    auto* limit = new QTimer(socket);
    limit->setSingleShot(true);
    // Drops a client that stalls, whether it is sending its request or reading the reply.
    connect(limit, &QTimer::timeout, socket, &QSslSocket::abort);
    limit->start(ConnectionTimeoutMs);
    // Shared because the lambda is copied into the connection and also called directly below; both
    // copies must add to the same bytes.
    auto buffer = std::make_shared<QByteArray>();
    const auto readMore = [this, socket, buffer] {
        // After a reply the socket is closing, and late bytes must not trigger another one.
        if (socket->state() != QAbstractSocket::ConnectedState) {
            return;
        }
        *buffer += socket->readAll();
        const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            if (buffer->size() > MaxHeaderBytes) {
                Refuse(socket, 431, "Request Header Fields Too Large", "The headers are too long.");
            }
            return;
        }
        const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
        const qsizetype length = ContentLength(lines.mid(1));
        if (length < 0 || length > MaxBodyBytes) {
            Refuse(socket, 411, "Length Required", "A body of at most 64 KiB with its length.");
            return;
        }
        // The 4 is the blank line's "\r\n\r\n". With headerEnd at 200 and a length of 500, the
        // request is complete at 704 bytes; until then the next readyRead tries again.
        if (buffer->size() - headerEnd - 4 < length) {
            return;
        }
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        // The path must match exactly, including case, and a query string makes it differ.
        if (requestLine.size() != 3 || requestLine[0] != "POST" ||
            requestLine[1] != Path.toLatin1()) {
            Refuse(socket, 404, "Not Found", "POST the token request to " + Path.toLatin1());
            return;
        }
        Answer(socket, buffer->mid(headerEnd + 4, length));
        buffer->clear();
    };
    connect(socket, &QSslSocket::readyRead, this, readMore);
    // Bytes that arrived before the connect above raise no new signal, so they are read here.
    readMore();
}

void TokenService::Answer(QSslSocket* socket, const QByteArray& body) {
    if (!IsValidateRequest(body)) {
        Refuse(socket, 400, "Bad Request", "Only a WS-Trust Validate request is answered here.");
        return;
    }
    // A certificate with no common name, or with several, gives no single name to look up and is
    // refused like an unknown one.
    const QStringList names = socket->peerCertificate().subjectInfo(QSslCertificate::CommonName);
    const std::optional<FederatedIdentity> identity =
        names.size() == 1 ? settings_.identities.ForCertificateName(names.first()) : std::nullopt;
    if (!identity) {
        Refuse(socket, 403, "Forbidden", "The client certificate names no known identity.");
        return;
    }
    const QString issuer = QStringLiteral("https://%1%2").arg(ListeningAddress(), Path);
    const QString response = SamlAssertion::IssueTokenResponse(
        *identity, issuer, settings_.signingKey, QDateTime::currentSecsSinceEpoch(),
        settings_.lifetimeSeconds);
    Reply(socket, 200, "OK", "text/xml; charset=utf-8", response.toUtf8());
}
