#include "linkor/server/DemoServer.h"

#include <QHostAddress>
#include <QSslServer>
#include <QTcpSocket>

#include "linkor/server/Connection.h"
#include "linkor/server/ServerCore.h"

namespace {
constexpr int MaxBacklog = 1024;
// How long the listener rests after running out of descriptors; clients
// wait in the backlog meanwhile.
constexpr int AcceptPauseMs = 100;
// A client that has not finished its TLS handshake by then is dropped.
constexpr int TlsHandshakeLimitMs = 5000;
}  // namespace

DemoServer::DemoServer(ServerCore& core, QObject* parent)
    : QObject(parent), core_(core), server_(std::make_unique<QTcpServer>()) {
    resumeAccepting_.setSingleShot(true);
    resumeAccepting_.setInterval(AcceptPauseMs);
    connect(&resumeAccepting_, &QTimer::timeout, this, [this] { server_->resumeAccepting(); });
    ConnectListener(false);
}

void DemoServer::UseTls(const QSslConfiguration& configuration) {
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(configuration);
    server->setHandshakeTimeout(TlsHandshakeLimitMs);
    server_ = std::move(server);
    ConnectListener(true);
}

void DemoServer::ConnectListener(bool tls) {
    // A TLS connection is handed over once its handshake is done.
    if (tls) {
        connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this,
                &DemoServer::OnNewConnection);
    } else {
        connect(server_.get(), &QTcpServer::newConnection, this, &DemoServer::OnNewConnection);
    }
    connect(server_.get(), &QTcpServer::acceptError, this, &DemoServer::OnAcceptError);
}

bool DemoServer::Listen(const HostPort& address, QString& error) {
    QHostAddress host;
    if (address.host == QLatin1String("localhost")) {
        host = QHostAddress(QHostAddress::LocalHost);
    } else if (!host.setAddress(address.host)) {
        error = QStringLiteral("\"%1\" is not an IPv4 or IPv6 address.").arg(address.host);
        return false;
    }
    server_->setMaxPendingConnections(core_.MaxConnections());
    // Many clients may connect at the same moment.
    server_->setListenBacklogSize(qMin(core_.MaxConnections(), MaxBacklog));
    if (!server_->listen(host, static_cast<quint16>(address.port))) {
        error = QStringLiteral("Cannot listen on %1:%2: %3")
                    .arg(address.host)
                    .arg(address.port)
                    .arg(server_->errorString());
        return false;
    }
    return true;
}

QString DemoServer::ListeningAddress() const {
    const QHostAddress host = server_->serverAddress();
    const QString text = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(host.toString())
                             : host.toString();
    return QStringLiteral("%1:%2").arg(text).arg(server_->serverPort());
}

void DemoServer::OnNewConnection() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        const QString address = socket->peerAddress().toString();
        int& fromAddress = perAddress_[address];
        // Past twice its share an address is not even answered, so refused
        // connections cannot pile up either.
        if (fromAddress >= 2 * core_.MaxConnectionsPerAddress()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const bool admitted =
            connections_ < core_.MaxConnections() && fromAddress < core_.MaxConnectionsPerAddress();
        ++fromAddress;
        if (admitted) {
            ++connections_;
        }
        auto* connection = new Connection(socket, core_, !admitted, this);
        connect(connection, &Connection::Closed, this,
                [this, address, admitted] { OnConnectionClosed(address, admitted); });
    }
}

void DemoServer::OnConnectionClosed(const QString& address, bool admitted) {
    if (admitted) {
        --connections_;
    }
    const auto it = perAddress_.find(address);
    if (it != perAddress_.end() && --*it <= 0) {
        perAddress_.erase(it);
    }
}

// Out of descriptors (or another failed accept): the listener stops itself;
// it rests a moment and tries again, rather than giving up or spinning.
void DemoServer::OnAcceptError(QAbstractSocket::SocketError) {
    server_->pauseAccepting();
    resumeAccepting_.start();
}
