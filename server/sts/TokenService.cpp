#include "linkor/server/sts/TokenService.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDateTime>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QXmlStreamReader>
#include <functional>

#include "linkor/token/TokenRequestBody.h"

namespace {

constexpr qsizetype MaxHeaderBytes = 16 * 1024;
constexpr qsizetype MaxBodyBytes = 64 * 1024;
// Counted from Serve, after the handshake, so it comes on top of the handshake's own limit.
constexpr int ConnectionTimeoutMs = 15000;

QString PeerAddress(qintptr descriptor) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(static_cast<int>(descriptor), reinterpret_cast<sockaddr*>(&peer), &length) !=
        0) {
        return QString();
    }
    return QHostAddress(reinterpret_cast<sockaddr*>(&peer)).toString();
}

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

// Hands over each accepted descriptor as it comes: nothing waits in a queue
// of pending connections that handshakes in progress could fill.
class TokenService::Acceptor : public QTcpServer {
  public:
    explicit Acceptor(std::function<void(qintptr)> take) : take_(std::move(take)) {}

  protected:
    void incomingConnection(qintptr descriptor) override { take_(descriptor); }

  private:
    std::function<void(qintptr)> take_;
};

TokenService::TokenService(Settings settings, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      server_(std::make_unique<Acceptor>([this](qintptr descriptor) { Accept(descriptor); })) {}

TokenService::~TokenService() = default;

bool TokenService::Listen(const HostPort& address, QString& error) {
    const QHostAddress host(address.host);
    if (host.isNull() || !server_->listen(host, static_cast<quint16>(address.port))) {
        error = QStringLiteral("Cannot listen on %1:%2: %3")
                    .arg(address.host)
                    .arg(address.port)
                    .arg(server_->errorString());
        return false;
    }
    return true;
}

QString TokenService::ListeningAddress() const {
    const QHostAddress host = server_->serverAddress();
    const QString text = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(host.toString())
                             : host.toString();
    return QStringLiteral("%1:%2").arg(text).arg(server_->serverPort());
}

void TokenService::Accept(qintptr descriptor) {
    const QString address = PeerAddress(descriptor);
    // Past its share (or past the whole) a client is not even answered.
    if (address.isEmpty() || connections_ >= MaxConnections ||
        perAddress_.value(address) >= MaxConnectionsPerAddress) {
        ::close(static_cast<int>(descriptor));
        return;
    }
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(static_cast<int>(descriptor));
        delete socket;
        return;
    }
    ++connections_;
    ++perAddress_[address];
    connect(socket, &QObject::destroyed, this, [this, address] { Release(address); });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    AwaitHandshake(socket);
    Serve(socket);
}

void TokenService::Release(const QString& address) {
    --connections_;
    const auto it = perAddress_.find(address);
    if (it != perAddress_.end() && --*it <= 0) {
        perAddress_.erase(it);
    }
}

void TokenService::AwaitHandshake(QSslSocket* socket) {
    socket->setSslConfiguration(settings_.tls);
    auto* handshake = new QTimer(socket);
    handshake->setSingleShot(true);
    const auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    connect(handshake, &QTimer::timeout, socket, drop);
    connect(socket, &QSslSocket::encrypted, handshake, &QTimer::stop);
    connect(socket, &QAbstractSocket::errorOccurred, socket, drop);
    handshake->start(HandshakeLimitMs);
    socket->startServerEncryption();
}

void TokenService::Serve(QSslSocket* socket) {
    auto* limit = new QTimer(socket);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    limit->start(ConnectionTimeoutMs);
    auto buffer = std::make_shared<QByteArray>();
    const auto readMore = [this, socket, buffer] {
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
        if (buffer->size() - headerEnd - 4 < length) {
            return;
        }
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3 || requestLine[0] != "POST" ||
            requestLine[1] != Path.toLatin1()) {
            Refuse(socket, 404, "Not Found", "POST the token request to " + Path.toLatin1());
            return;
        }
        Answer(socket, buffer->mid(headerEnd + 4, length));
        buffer->clear();
    };
    connect(socket, &QSslSocket::readyRead, this, readMore);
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
