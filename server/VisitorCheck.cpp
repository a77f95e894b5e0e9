/*
 * Runs one exchange with the authenticating server as a chain of socket signals: once connected it
 * sends the connect command, an accepting answer brings out the enciphered token and peer secret,
 * and the second answer is turned into an identity or a reason. step_ says which answer is
 * awaited, and so what OnReply makes of the lines. Refusals, errors and the deadline end in Finish
 * just as success does, which calls done_ once and schedules the deletion.
 */
#include "linkor/server/VisitorCheck.h"

#include <QHostInfo>
#include <QSslConfiguration>

#include "linkor/base/AnsiCodePage.h"
#include "linkor/base/Params.h"
#include "linkor/server/PeerProcedures.h"
#include "linkor/util/ZQRHash.h"
#include "linkor/wire/MessageEncoding.h"

namespace {
constexpr qsizetype MaxPeerReply = 64 * 1024;
const QString Accepted = QStringLiteral("accept");
}  // namespace

void VisitorCheck::Start(const Request& request, QObject* parent, Done done) {
    // Owned by `parent` until it finishes, then it deletes itself.
    auto* check = new VisitorCheck(request, parent, std::move(done));
    if (request.tlsAuthorities.isEmpty()) {
        check->socket_.connectToHost(request.host, static_cast<quint16>(request.port));
    } else {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // The given CAs join those of the default configuration; they do not replace them.
        tls.addCaCertificates(request.tlsAuthorities);
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        check->socket_.setSslConfiguration(tls);
        check->socket_.connectToHostEncrypted(request.host, static_cast<quint16>(request.port));
    }
    // One deadline covers connecting, the handshake and both replies; it is not restarted between
    // steps. `check` is still valid here even if connecting failed at once, since Finish only
    // schedules the deletion.
    check->deadline_.start(request.timeoutMs);
}

VisitorCheck::VisitorCheck(const Request& request, QObject* parent, Done done)
    : QObject(parent), request_(request), done_(std::move(done)), reader_(MaxPeerReply) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        Finish(
            std::nullopt,
            QStringLiteral("The authenticating server at %1 did not answer in time.").arg(Where()));
    });
    // Over TLS the handshake goes first; the certificate errors end the check.
    connect(&socket_,
            request.tlsAuthorities.isEmpty() ? &QSslSocket::connected : &QSslSocket::encrypted,
            this, &VisitorCheck::OnConnected);
    connect(&socket_, &QTcpSocket::readyRead, this, &VisitorCheck::OnReadyRead);
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        Finish(std::nullopt, QStringLiteral("The authenticating server at %1 cannot be reached: %2")
                                 .arg(Where(), socket_.errorString()));
    });
}

QString VisitorCheck::Where() const {
    return QStringLiteral("%1:%2").arg(request_.host).arg(request_.port);
}

void VisitorCheck::OnConnected() {
    step_ = Step::Handshake;
    socket_.write(
        BuildConnectCommand(socket_.localAddress().toString(), QHostInfo::localHostName()));
}

void VisitorCheck::OnReadyRead() {
    // Reads on until the socket is empty, since readyRead does not come again for bytes already
    // waiting. The step is tested on each turn because OnReply may have finished the check.
    while (step_ == Step::Handshake || step_ == Step::Check) {
        const QByteArray bytes = socket_.read(MaxPeerReply);
        if (bytes.isEmpty()) {
            return;
        }
        const ReplyReader::Status status = reader_.Feed(bytes);
        if (status == ReplyReader::Status::TooLarge) {
            Finish(std::nullopt,
                   QStringLiteral("The authenticating server sent too long a reply."));
            return;
        }
        if (status == ReplyReader::Status::Complete) {
            const AnsiCodePage& codePage = AnsiCodePage::Active();
            const QString security = codePage.Decode(reader_.SecuritySegment());
            const QString data = codePage.Decode(reader_.Data());
            // The texts are decoded out of the old reader first; the fresh one lets the next reply
            // start from nothing, and is in place before OnReply sends the request for it.
            reader_ = ReplyReader(MaxPeerReply);
            OnReply(security, data.split(QStringLiteral("\r\n")));
        }
    }
}

void VisitorCheck::OnReply(const QString& security, const QStringList& lines) {
    if (!security.isEmpty()) {
        Finish(std::nullopt, QStringLiteral("The authenticating server refused: %1").arg(security));
        return;
    }
    if (step_ == Step::Handshake) {
        if (lines.value(0) != Accepted) {
            Finish(std::nullopt,
                   QStringLiteral("The authenticating server refused the connection."));
            return;
        }
        step_ = Step::Check;
        TParams params;
        params.GetParameter(0)->SetPType(TParamType::literal);
        params.GetParameter(0)->SetValue(Encipher(request_.token));
        params.GetParameter(1)->SetPType(TParamType::literal);
        params.GetParameter(1)->SetValue(Encipher(request_.peerSecret));
        socket_.write(BuildPar(0, PeerProcedure::VisitorValidate, QStringLiteral("0"), &params));
        return;
    }
    if (lines.value(0) != QLatin1String("1")) {
        const QString reason = lines.value(1);
        Finish(std::nullopt, reason.isEmpty()
                                 ? QStringLiteral("The authenticating server did not vouch for the"
                                                  " token.")
                                 : reason);
        return;
    }
    VisitorIdentity identity{lines.value(1), lines.value(2), lines.value(3),
                             lines.value(4), lines.value(5), lines.value(6)};
    // Only these two fields are required; the other four may come back empty.
    if (identity.duz.isEmpty() || identity.domain.isEmpty()) {
        Finish(std::nullopt, QStringLiteral("The authenticating server gave no identity."));
        return;
    }
    Finish(identity, QString());
}

void VisitorCheck::Finish(const std::optional<VisitorIdentity>& identity, const QString& reason) {
    if (step_ == Step::Finished) {
        return;
    }
    // Set before the socket is touched: closing it can raise signals that lead back here, and the
    // test above then stops a second report.
    step_ = Step::Finished;
    deadline_.stop();
    if (socket_.state() == QAbstractSocket::ConnectedState) {
        socket_.write(BuildByeCommand());
        socket_.disconnectFromHost();
    } else {
        socket_.abort();
    }
    done_(identity, reason);
    // Deferred because this can run inside a signal of socket_ or deadline_, which are members of
    // this object.
    deleteLater();
}
