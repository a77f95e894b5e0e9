#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

class LocalComputerNameLookUp;
class QNetworkReply;

// The token text of the last request: emptied when each request starts, so a
// token is never reused from an earlier one.
QString& SharedTokenText();

// Posts the token request to GetSTSServer() over HTTPS and waits for the
// reply in a local event loop (timers and window events go on meanwhile), at
// most `limit`. The token is the reply body without its line breaks, taken
// only from a successful reply that is a well-formed XML document; a refused
// connection, a TLS failure, an error page, a reply too large or too late all
// give the empty token.
QString GetMyToken(std::chrono::milliseconds limit);

// GetMyToken through the event loop, the name look-up included: `done`
// hears the token (empty: none, for the same reasons) once, from the event
// loop, at most `limit` after Start. Destroying the request first ends it
// at once, and `done` is not called.
class TokenRequestInFlight {
  public:
    using Done = std::function<void(const QString& token)>;

    TokenRequestInFlight(std::chrono::milliseconds limit, Done done);
    ~TokenRequestInFlight();
    TokenRequestInFlight(const TokenRequestInFlight&) = delete;
    TokenRequestInFlight& operator=(const TokenRequestInFlight&) = delete;

    void Start();

  private:
    void Post(const QString& computerName);
    void Answered();
    void TimedOut();
    void Finish(const QString& token);
    void FinishLater();

    std::chrono::milliseconds limit_;
    Done done_;
    QUrl address_;
    QSslConfiguration tls_;
    // Ends with the request, and the posts to it.
    QObject context_;
    QTimer limitTimer_;
    std::unique_ptr<LocalComputerNameLookUp> lookUp_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    std::unique_ptr<QNetworkReply> reply_;
};
