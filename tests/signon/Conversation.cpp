/*
 * Plays the server's side of a sign-on and makes the client's messages readable afterwards. A
 * Conversation scripts its connections completely, with handshake, answers and ending, before it
 * starts the server, so a client can connect as soon as the constructor returns. Requests decodes
 * what the server recorded, and Trace and RequestFor both build on it. The functions at the end
 * supply ready answers that tests join with operator+.
 */
#include "tests/signon/Conversation.h"

#include "linkor/wire/ServerProcedures.h"

namespace {

constexpr int CountWidth = 3;
const QByteArray CallHeader = QByteArrayLiteral("[ZQR]11302");
const QByteArray CommandHeader = QByteArrayLiteral("[ZQR]10304");

// Reads a message front to back, each read moving at_. At the end Peek and Take give '\0' and the
// text reads give an empty string, so a message cut short yields empty fields.
class Cursor {
  public:
    explicit Cursor(const QByteArray& bytes) : bytes_(bytes) {}
    bool AtEnd() const { return at_ >= bytes_.size(); }
    char Peek() const { return AtEnd() ? '\0' : bytes_.at(at_); }
    char Take() { return AtEnd() ? '\0' : bytes_.at(at_++); }
    // One length byte, then the text. The cast keeps lengths above 127 from turning negative.
    QString Short() {
        const int size = static_cast<unsigned char>(Take());
        return Text(size);
    }
    // Three digits of length, then the text: "005hello" gives "hello". Digits that do not parse
    // count as 0.
    QString Long() {
        const int size = bytes_.mid(at_, CountWidth).toInt();
        at_ += CountWidth;
        return Text(size);
    }

  private:
    QString Text(int size) {
        const QString text = QString::fromLatin1(bytes_.mid(at_, size));
        at_ += size;
        return text;
    }
    QByteArray bytes_;
    qsizetype at_ = 0;
};

}  // namespace

Request DecodeRequest(const QByteArray& message) {
    Request request;
    if (message.startsWith(CommandHeader)) {
        Cursor cursor(message.mid(CommandHeader.size()));
        request.procedure = cursor.Short();
        return request;
    }
    if (!message.startsWith(CallHeader)) {
        return request;
    }
    const QByteArray body = message.mid(CallHeader.size());
    Cursor cursor(body);
    request.version = cursor.Short();
    request.procedure = cursor.Short();
    // '5' opens the parameters; without it only the version and the procedure are filled in.
    if (cursor.Take() != '5') {
        return request;
    }
    // Entries until the end byte; "4f" alone means no parameters.
    while (!cursor.AtEnd() && cursor.Peek() != '\x04') {
        RequestParam param;
        param.type = cursor.Take();
        // A list is a run of subscript and value pairs, with 't' between one pair and the next.
        // "3", "0010", "002ab", "f" gives the single pair ("0", "ab"). Peek leaves the closing 'f'
        // for the Take after the branches.
        if (param.type == '2' || param.type == '3') {
            do {
                const QString subscript = cursor.Long();
                const QString value = cursor.Long();
                if (!subscript.isEmpty()) {
                    param.list.append({subscript, value});
                }
            } while (cursor.Peek() == 't' && cursor.Take() == 't');
        } else if (param.type != '4') {
            param.value = cursor.Long();
        }
        cursor.Take();  // 'f'
        request.params.append(param);
    }
    // Dropped only when it stands alone; among other parameters an empty one stays, so their
    // positions hold.
    if (request.params.size() == 1 && request.params.at(0).type == '4') {
        request.params.clear();
    }
    return request;
}

ScriptedServer& ScriptHandshakeAndAnswers(ScriptedServer& server,
                                          std::span<const Exchange> exchanges) {
    server.AcceptHandshake();
    for (const Exchange& exchange : exchanges) {
        // The expected procedure is not compared here: a call out of order still gets this answer,
        // and the difference shows up in Trace.
        server.ExpectRequest().Reply(exchange.security, {},
                                     Conversation::ReplyData(exchange.lines));
    }
    return server;
}

QByteArray Conversation::ReplyData(const QStringList& lines) {
    return lines.join(QStringLiteral("\r\n")).toLatin1();
}

Conversation::Conversation(const std::vector<Exchange>& exchanges, Conversation::Ending ending)
    : Conversation(std::vector<Part>{{exchanges, ending}}, PartsTag{}) {}

Conversation Conversation::OverConnections(const std::vector<Part>& parts) {
    return Conversation(parts, PartsTag{});
}

Conversation::Conversation(const std::vector<Part>& parts, PartsTag)
    : server_(std::make_unique<ScriptedServer>()) {
    for (const Part& part : parts) {
        // Compared by address to find the first part, which uses the connection the server's
        // script begins with.
        if (&part != &parts.front()) {
            server_->NextConnection();
        }
        ScriptHandshakeAndAnswers(*server_, part.exchanges);
        switch (part.ending) {
            case Ending::Drop:
                server_->ExpectRequest().Close();
                break;
            case Ending::Reset:
                server_->ExpectRequest().Reset();
                break;
            case Ending::Stall:
                server_->ExpectRequest().Stall();
                break;
            case Ending::Bye:
                server_->ExpectRequest().Reply({}, {}, {});
                break;
        }
    }
    server_->Start();
}

QList<Request> Conversation::Requests() const {
    QList<Request> requests;
    const QList<QByteArray> raw = server_->Requests();
    // Message 0 is the handshake, so decoding starts at 1.
    for (qsizetype i = 1; i < raw.size(); ++i) {
        requests.append(DecodeRequest(raw.at(i)));
    }
    return requests;
}

QStringList Conversation::Trace() const {
    QStringList names;
    for (const Request& request : Requests()) {
        names.append(request.procedure);
    }
    return names;
}

// The count goes down only on a matching name, as && stops before it otherwise. With occurrence 1
// the first match lowers it to 0 and the second is returned. No match gives an empty Request.
Request Conversation::RequestFor(const QString& procedure, int occurrence) const {
    for (const Request& request : Requests()) {
        if (request.procedure == procedure && occurrence-- == 0) {
            return request;
        }
    }
    return {};
}

// The order matters: index 1 is read as the name, index 3 as the division and index 8 as the Zeid.
QStringList UserDetails() {
    return {QStringLiteral("42"),  QStringLiteral("DOE,JANE"), QStringLiteral("Jane Doe"),
            QStringLiteral("500"), QStringLiteral("NURSE"),    QStringLiteral("WARD 3"),
            QStringLiteral("EN"),  QStringLiteral("300"),      QStringLiteral("Z123")};
}

std::vector<Exchange> SilentSignOn(const QString& keepAliveUnits) {
    using namespace ServerProcedure;
    return {{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0"}, {}},
            {AvCode, {"42", "0", "0", ""}, {}},
            {DivisionGet, {"0"}, {}},
            {GetUserInfo, UserDetails(), {}},
            {GetLinkorInfo, {keepAliveUnits}, {}},
            {CreateContext, {"1"}, {}}};
}

std::vector<Exchange> operator+(std::vector<Exchange> first, const std::vector<Exchange>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}
