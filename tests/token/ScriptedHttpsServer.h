#pragma once

#include <QByteArray>
#include <QObject>
#include <QSslServer>

class QSslSocket;
class TestPki;

// An HTTPS server on loopback for the client's side of the token request:
// it records each request's body and headers and answers as told, or never
// (a stalled service). It runs on the test's own event loop, which the
// request's wait keeps turning.
class ScriptedHttpsServer : public QObject {
    Q_OBJECT
  public:
    explicit ScriptedHttpsServer(const TestPki& pki);

    bool Listening() const { return server_.isListening(); }
    QString Url() const;

    // What every request is answered with; `stall` answers nothing at all.
    int status = 200;
    QByteArray contentType = "text/xml";
    QByteArray body;
    bool stall = false;

    int Requests() const { return requests_; }
    const QByteArray& LastBody() const { return lastBody_; }
    const QByteArray& LastHeaders() const { return lastHeaders_; }

  private:
    void Accept();

    QSslServer server_;
    int requests_ = 0;
    QByteArray lastBody_;
    QByteArray lastHeaders_;
};
