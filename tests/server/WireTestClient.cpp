#include "WireTestClient.h"

#include <QDeadlineTimer>
#include <QHostAddress>

#include "linkor/base/AnsiCodePage.h"
#include "linkor/base/Params.h"
#include "linkor/wire/MessageEncoding.h"
#include "linkor/wire/ReplyReader.h"
#include "linkor/wire/ServerProcedures.h"

bool WireTestClient::Connect(const QString& host, int port, const QString& from) {
    // The local address has to be bound before connecting, as the connection takes its source
    // address from it.
    if (!from.isEmpty() && !socket_.bind(QHostAddress(from))) {
        return false;
    }
    socket_.connectToHost(host, static_cast<quint16>(port));
    return socket_.waitForConnected(limitMs_);
}

bool WireTestClient::ConnectAndHandshake(const QString& host, int port, const QString& from) {
    return Connect(host, port, from) && Handshake() == QLatin1String("accept");
}

QString WireTestClient::Handshake() {
    if (!Send(BuildConnectCommand(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")))) {
        return QString();
    }
    const std::optional<RawReply> reply = ReadReply();
    return reply ? reply->data : QString();
}

// One deadline covers the whole write, however many waits it takes. On false, part of the bytes
// may already have gone out.
bool WireTestClient::Send(const QByteArray& bytes) {
    socket_.write(bytes);
    const QDeadlineTimer deadline(limitMs_);
    while (socket_.bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!socket_.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
            return false;
        }
    }
    return socket_.bytesToWrite() == 0;
}

// The reader lives for one reply. Bytes that arrive behind a complete reply are thrown away with
// it, so read a reply before sending the next request on the same connection.
std::optional<WireTestClient::RawReply> WireTestClient::ReadReply() {
    ReplyReader reader;
    const QDeadlineTimer deadline(limitMs_);
    while (!deadline.hasExpired()) {
        // Buffered bytes are checked first because the wait ends on new data only. The time left
        // can reach 0 after the loop test, hence the minimum of 1 ms.
        if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(static_cast<int>(
                                                 qMax<qint64>(1, deadline.remainingTime())))) {
            // A closed connection ends the read at once, while a wait that merely ran out goes
            // back to the deadline test.
            if (socket_.state() != QAbstractSocket::ConnectedState) {
                return std::nullopt;
            }
            continue;
        }
        if (reader.Feed(socket_.readAll()) == ReplyReader::Status::Complete) {
            const AnsiCodePage& codePage = AnsiCodePage::Active();
            return RawReply{codePage.Decode(reader.SecuritySegment()),
                            codePage.Decode(reader.ApplicationSegment()),
                            codePage.Decode(reader.Data())};
        }
    }
    return std::nullopt;
}

std::optional<WireTestClient::RawReply> WireTestClient::Call(const QString& procedure,
                                                             const QStringList& literals,
                                                             const QString& version) {
    if (!Send(CallMessage(procedure, literals, version))) {
        return std::nullopt;
    }
    return ReadReply();
}

// Data that still arrives is read and dropped while waiting. A socket that is not connected to
// begin with gives true immediately.
bool WireTestClient::WaitClosed() {
    const QDeadlineTimer deadline(limitMs_);
    while (socket_.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket_.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        socket_.readAll();
    }
    return socket_.state() != QAbstractSocket::ConnectedState;
}

QByteArray WireTestClient::CallMessage(const QString& procedure, const QStringList& literals,
                                       const QString& version) {
    TParams params;
    for (int i = 0; i < literals.size(); ++i) {
        params.GetParameter(i)->SetPType(TParamType::literal);
        params.GetParameter(i)->SetValue(literals[i]);
    }
    return BuildPar(0, procedure, version, &params);
}
