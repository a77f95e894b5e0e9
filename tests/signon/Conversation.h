#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#include <span>
#include <vector>

#include "tests/support/ScriptedServer.h"

// One answer of a scripted server: the procedure the client is expected to
// call (checked afterwards through the trace) and the reply it gets.
struct Exchange {
    QString procedure;
    QStringList lines;
    QByteArray security{};
};

// One parameter of a request as the server read it.
struct RequestParam {
    char type = 0;  // '0' literal, '1' reference, '2' list, '3' global, '4' empty, '5' stream
    QString value;
    QList<QPair<QString, QString>> list;
};

struct Request {
    QString version;
    QString procedure;
    QList<RequestParam> params;
};

// Reads a call message; a command message gives its command name.
Request DecodeRequest(const QByteArray& message);

// A loopback server that accepts the handshake and then answers the given
// exchanges in order, then the good-bye, or drops the connection, or stops
// answering, when the request after the exchanges arrives.
class Conversation {
  public:
    enum class Ending { Bye, Drop, Reset, Stall };
    // One connection's part; a client that connects again gets the next
    // part (the last one again after the end).
    struct Part {
        std::vector<Exchange> exchanges;
        Ending ending = Ending::Bye;
    };
    explicit Conversation(const std::vector<Exchange>& exchanges, Ending ending = Ending::Bye);
    static Conversation OverConnections(const std::vector<Part>& parts);

    int Port() const { return server_->Port(); }
    // The requests after the handshake, decoded.
    QList<Request> Requests() const;
    // Their procedure names.
    QStringList Trace() const;
    // The request for the n-th occurrence (from 0) of a procedure.
    Request RequestFor(const QString& procedure, int occurrence = 0) const;
    ScriptedServer& Server() { return *server_; }

    static QByteArray ReplyData(const QStringList& lines);

  private:
    struct PartsTag {};
    Conversation(const std::vector<Part>& parts, PartsTag);

    std::unique_ptr<ScriptedServer> server_;
};

// Scripts the handshake and then `exchanges` as the answers on the server's
// current connection.
ScriptedServer& ScriptHandshakeAndAnswers(ScriptedServer& server,
                                          std::span<const Exchange> exchanges);

// A silent sign-on with a code pair, no divisions, and the empty context.
std::vector<Exchange> SilentSignOn(const QString& keepAliveUnits = QStringLiteral("0"));
// The nine lines of a user's details.
QStringList UserDetails();

// Appends the second list to the first.
std::vector<Exchange> operator+(std::vector<Exchange> first, const std::vector<Exchange>& second);
