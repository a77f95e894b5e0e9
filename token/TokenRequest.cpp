#include "linkor/token/TokenRequest.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>
#include <memory>
#include <optional>

#include "linkor/base/MFunStr.h"
#include "linkor/token/LocalNames.h"
#include "linkor/token/TokenRequestBody.h"
#include "linkor/token/TokenServiceSettings.h"

namespace {

// A token is a few kilobytes; a reply far larger is not one.
constexpr qint64 MaxReplyBytes = 1024 * 1024;
constexpr qint64 MaxPemBytes = 256 * 1024;

std::optional<QByteArray> ReadPem(const QString& path) {
    QFile file(path);
    if (file.size() > MaxPemBytes || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

QSslKey ReadKey(const QByteArray& pem) {
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull()) {
            return key;
        }
    }
    return QSslKey();
}

// The system's CAs, a CA file the machine names, and the user's certificate.
// Peer verification stays on. Empty when a named file cannot be used, so that
// a broken set-up asks nothing rather than asking without its credentials.
std::optional<QSslConfiguration> TlsConfiguration() {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const TokenServiceTls files = ReadTokenServiceTls();
    if (!files.caFile.isEmpty()) {
        const std::optional<QByteArray> pem = ReadPem(files.caFile);
        const QList<QSslCertificate> cas =
            pem ? QSslCertificate::fromData(*pem, QSsl::Pem) : QList<QSslCertificate>();
        if (cas.isEmpty()) {
            return std::nullopt;
        }
        tls.addCaCertificates(cas);
    }
    if (!files.certificateFile.isEmpty() || !files.keyFile.isEmpty()) {
        const std::optional<QByteArray> certificatePem = ReadPem(files.certificateFile);
        const std::optional<QByteArray> keyPem = ReadPem(files.keyFile);
        const QList<QSslCertificate> chain =
            certificatePem ? QSslCertificate::fromData(*certificatePem, QSsl::Pem)
                           : QList<QSslCertificate>();
        const QSslKey key = keyPem ? ReadKey(*keyPem) : QSslKey();
        if (chain.isEmpty() || key.isNull()) {
            return std::nullopt;
        }
        tls.setLocalCertificateChain(chain);
        tls.setPrivateKey(key);
    }
    return tls;
}

// A token is one XML document; a document type declaration has no place in
// one (and could only serve entity tricks).
bool IsWellFormedXml(const QByteArray& body) {
    QXmlStreamReader reader(body);
    bool sawElement = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD) {
            return false;
        }
        sawElement = sawElement || token == QXmlStreamReader::StartElement;
    }
    return !reader.hasError() && sawElement;
}

QByteArray PostAndWait(const QUrl& address, const QSslConfiguration& tls, const QByteArray& post,
                       std::chrono::milliseconds limit) {
    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setSslConfiguration(tls);

    const std::unique_ptr<QNetworkReply> owned(manager.post(request, post));
    QNetworkReply* reply = owned.get();
    QEventLoop loop;
    QTimer limitTimer;
    limitTimer.setSingleShot(true);
    QObject::connect(&limitTimer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply](qint64 received, qint64) {
                         if (received > MaxReplyBytes) {
                             reply->abort();
                         }
                     });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limitTimer.start(limit);
    if (!reply->isFinished()) {
        loop.exec();
    }
    QByteArray body;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        body = reply->read(MaxReplyBytes + 1);
    }
    return body.size() > MaxReplyBytes ? QByteArray() : body;
}

}  // namespace

QString& SharedTokenText() {
    static QString text;
    return text;
}

QString GetMyToken(std::chrono::milliseconds limit) {
    SharedTokenText().clear();
    const QUrl address(GetSTSServer(), QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != QLatin1String("https") ||
        address.host().isEmpty()) {
        return QString();
    }
    const std::optional<QSslConfiguration> tls = TlsConfiguration();
    if (!tls) {
        return QString();
    }
    const QByteArray post =
        CreatePost(TokenRequestBody(GetLocalComputerName(), ProgramFileName(), address.host()));
    const QByteArray body = PostAndWait(address, *tls, post, limit);
    if (!IsWellFormedXml(body)) {
        return QString();
    }
    SharedTokenText() = StripLineBreaks(QString::fromUtf8(body));
    return SharedTokenText();
}
