/*
 * Asks the token service for a token by an HTTPS POST and accepts only a successful, well-formed
 * XML reply. GetMyToken does this in one blocking call with a local event loop;
 * TokenRequestInFlight takes the same steps through callbacks: Start, the name look-up, Post, then
 * Answered or TimedOut, and Finish. Both share the helpers for address, TLS set-up and reply
 * checks, and both leave their result in SharedTokenText, which is cleared at the start. One time
 * limit covers the name look-up and the request together.
 */
#include "linkor/token/TokenRequest.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <memory>
#include <optional>

#include "linkor/base/MFunStr.h"
#include "linkor/token/LocalNames.h"
#include "linkor/token/TokenLog.h"
#include "linkor/token/TokenRequestBody.h"
#include "linkor/token/TokenServiceSettings.h"
#include "linkor/wire/PemFiles.h"

namespace {

// A token is a few kilobytes; a reply far larger is not one.
constexpr qint64 MaxReplyBytes = 1024 * 1024;

// The system's CAs, a CA file the machine names, and the user's certificate.
// Peer verification stays on. Empty when a named file cannot be used, so that
// a broken set-up asks nothing rather than asking without its credentials.
std::optional<QSslConfiguration> TlsConfiguration() {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const TokenServiceTls files = ReadTokenServiceTls();
    if (!files.caFile.isEmpty()) {
        QString error;
        const std::optional<QList<QSslCertificate>> cas =
            ReadPemCertificates(files.caFile, "CA file", error);
        if (!cas) {
            qCInfo(lcToken) << "no token asked:" << error;
            return std::nullopt;
        }
        // Adds to the system's CAs from the default configuration rather than replacing them.
        tls.addCaCertificates(*cas);
    }
    // Naming either file is enough to enter here, so a half-configured pair is not mistaken for a
    // set-up without a certificate.
    if (!files.certificateFile.isEmpty() || !files.keyFile.isEmpty()) {
        QString error;
        const std::optional<QList<QSslCertificate>> chain =
            ReadPemCertificates(files.certificateFile, "certificate", error);
        // The key is read only when the chain was, so `error` still holds the chain's message if
        // that failed, and the one test of `key` covers both.
        const std::optional<QSslKey> key =
            chain ? ReadPemPrivateKey(files.keyFile, "key", error) : std::nullopt;
        if (!key) {
            qCInfo(lcToken) << "no token asked:" << error;
            return std::nullopt;
        }
        tls.setLocalCertificateChain(*chain);
        tls.setPrivateKey(*key);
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
    // The loop also ends on a parse error, so hasError has to be asked afterwards to tell a
    // complete document from a broken one.
    return !reader.hasError() && sawElement;
}

QNetworkRequest TokenPost(const QUrl& address, const QSslConfiguration& tls) {
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    // Caching is off both ways: the answer is neither taken from a cache nor stored in one.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setSslConfiguration(tls);
    return request;
}

// Watches a reply's size and its TLS errors; `context` holds the watches.
void Watch(QNetworkReply* reply, const QObject* context) {
    // Counts the bytes as they arrive, so an endless reply is cut off too. The abort finishes the
    // reply with an error, and TakeBody then returns nothing.
    QObject::connect(reply, &QNetworkReply::downloadProgress, context,
                     [reply](qint64 received, qint64) {
                         if (received > MaxReplyBytes) {
                             reply->abort();
                         }
                     });
    // Only logs. The errors are not ignored, so the connection still fails.
    QObject::connect(reply, &QNetworkReply::sslErrors, context, [](const QList<QSslError>& errors) {
        for (const QSslError& error : errors) {
            qCInfo(lcToken) << "TLS:" << error.errorString();
        }
    });
}

// The body of a finished reply, empty unless it succeeded within the limit.
QByteArray TakeBody(QNetworkReply& reply, bool timedOut, std::chrono::milliseconds limit) {
    QByteArray body;
    // A reply that never got a status reads as 0 and so falls outside the 2xx range.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply.error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        // Reads one byte past the limit to tell a full reply from one too large: 1048576 bytes are
        // accepted, while 1048577 make the last line return an empty body.
        body = reply.read(MaxReplyBytes + 1);
    } else if (timedOut) {
        qCInfo(lcToken) << "no answer within" << limit.count() << "ms";
    } else {
        qCInfo(lcToken) << "failed:" << reply.errorString() << "HTTP status" << status;
    }
    return body.size() > MaxReplyBytes ? QByteArray() : body;
}

QByteArray PostAndWait(const QUrl& address, const QSslConfiguration& tls, const QByteArray& post,
                       std::chrono::milliseconds limit) {
    QNetworkAccessManager manager;
    // Declared after the manager, so the reply is destroyed before it.
    const std::unique_ptr<QNetworkReply> owned(manager.post(TokenPost(address, tls), post));
    QNetworkReply* reply = owned.get();
    QEventLoop loop;
    QTimer limitTimer;
    limitTimer.setSingleShot(true);
    // The abort makes the reply emit finished, which in turn ends the loop below.
    QObject::connect(&limitTimer, &QTimer::timeout, reply, &QNetworkReply::abort);
    Watch(reply, reply);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    qCInfo(lcToken) << "asking" << address.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    limitTimer.start(limit);
    // A reply that finished before the connect above will not signal again, and the loop would
    // then have nothing to end it.
    if (!reply->isFinished()) {
        loop.exec();
    }
    // The timer is single-shot, so it is inactive here only if it fired.
    return TakeBody(*reply, !limitTimer.isActive(), limit);
}

// The token service's address, empty when it is not one to ask.
QUrl TokenServiceAddress() {
    const QUrl address(GetSTSServer(), QUrl::StrictMode);
    // Anything but https is turned down before a connection is made, so the request is not sent in
    // the clear.
    if (!address.isValid() || address.scheme() != QLatin1String("https") ||
        address.host().isEmpty()) {
        qCInfo(lcToken) << "no token asked: the token service address is not an https:// address";
        return QUrl();
    }
    return address;
}

// The token in a reply's body, which must be one XML document; else empty.
QString TokenOf(const QByteArray& body) {
    if (!IsWellFormedXml(body)) {
        if (!body.isEmpty()) {
            qCInfo(lcToken) << "the answer of" << body.size() << "bytes is not one XML document";
        }
        return QString();
    }
    // The line breaks go only after the check, which therefore sees the body as received.
    return StripLineBreaks(QString::fromUtf8(body));
}

}  // namespace

QString& SharedTokenText() {
    static QString text;
    return text;
}

QString GetMyToken(std::chrono::milliseconds limit) {
    SharedTokenText().clear();
    const QUrl address = TokenServiceAddress();
    if (address.isEmpty()) {
        return QString();
    }
    const std::optional<QSslConfiguration> tls = TlsConfiguration();
    if (!tls) {
        return QString();
    }
    // The name look-up and the request share the one limit.
    const QDeadlineTimer deadline(limit);
    // The look-up may use up part of the limit: of 5000 ms, a look-up of 2000 leaves 3000 for the
    // post. When nothing is left, the request still gets 1 ms and then ends by the ordinary
    // timeout.
    const QByteArray post = CreatePost(
        TokenRequestBody(GetLocalComputerName(limit), ProgramFileName(), address.host()));
    const QByteArray body =
        PostAndWait(address, *tls, post,
                    std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 1)));
    SharedTokenText() = TokenOf(body);
    return SharedTokenText();
}

TokenRequestInFlight::TokenRequestInFlight(std::chrono::milliseconds limit, Done done)
    : limit_(limit), done_(std::move(done)) {
    limitTimer_.setSingleShot(true);
    QObject::connect(&limitTimer_, &QTimer::timeout, &context_, [this] { TimedOut(); });
}

TokenRequestInFlight::~TokenRequestInFlight() {
    // The callback goes first and the signals next, because abort emits finished at once and would
    // otherwise run Answered in a half-destroyed request.
    done_ = {};
    if (reply_) {
        // Aborting finishes the reply at once; nobody hears it.
        reply_->disconnect(&context_);
        reply_->abort();
    }
}

void TokenRequestInFlight::Start() {
    SharedTokenText().clear();
    address_ = TokenServiceAddress();
    // Without an address the certificate files are not read at all.
    const std::optional<QSslConfiguration> tls =
        address_.isEmpty() ? std::nullopt : TlsConfiguration();
    if (!tls) {
        FinishLater();
        return;
    }
    tls_ = *tls;
    // The name look-up and the request share the one limit.
    limitTimer_.start(limit_);
    lookUp_ = std::make_unique<LocalComputerNameLookUp>(
        [this](const QString& computerName) { Post(computerName); });
    lookUp_->Start();
}

void TokenRequestInFlight::Post(const QString& computerName) {
    const QByteArray post =
        CreatePost(TokenRequestBody(computerName, ProgramFileName(), address_.host()));
    // Kept as a member because the manager must live until the reply has ended.
    manager_ = std::make_unique<QNetworkAccessManager>();
    reply_.reset(manager_->post(TokenPost(address_, tls_), post));
    Watch(reply_.get(), &context_);
    QObject::connect(reply_.get(), &QNetworkReply::finished, &context_, [this] { Answered(); });
    qCInfo(lcToken) << "asking" << address_.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    // Covers a reply that finished before its signal was connected. Should both routes reach
    // Answered, the second finds done_ empty and returns.
    if (reply_->isFinished()) {
        QTimer::singleShot(0, &context_, [this] { Answered(); });
    }
}

void TokenRequestInFlight::Answered() {
    if (!done_) {
        return;
    }
    // Read before stop(), which would make the timer inactive in any case and turn each failure
    // into a timeout.
    const bool timedOut = !limitTimer_.isActive();
    limitTimer_.stop();
    const QString token = TokenOf(TakeBody(*reply_, timedOut, limit_));
    // Stored before Finish, so the callback already finds the new token there.
    SharedTokenText() = token;
    Finish(token);
}

void TokenRequestInFlight::TimedOut() {
    // The timer has fired and is inactive, so Answered, run by this abort, reports a timeout and
    // an empty token.
    if (reply_) {
        // Its end comes through Answered.
        reply_->abort();
        return;
    }
    qCInfo(lcToken) << "no answer within" << limit_.count() << "ms";
    // Still looking up the name: dropping the look-up keeps a late name from starting a post after
    // the request has ended.
    lookUp_.reset();
    Finish(QString());
}

void TokenRequestInFlight::Finish(const QString& token) {
    // Moved to a local first, so it is called once at most and stays alive even if the call
    // destroys this request. Nothing of the request is touched after it.
    const Done done = std::exchange(done_, {});
    if (done) {
        done(token);
    }
}

void TokenRequestInFlight::FinishLater() {
    // Deferred so that `done` is not called from within Start; context_ drops the call if the
    // request is destroyed first.
    QTimer::singleShot(0, &context_, [this] { Finish(QString()); });
}
