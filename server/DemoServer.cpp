#include "server/DemoServer.h"

#include <QHostAddress>
#include <QTcpSocket>

#include "server/Connection.h"
#include "server/ServerCore.h"

namespace {
constexpr int MaxBacklog = 1024;
}

DemoServer::DemoServer(ServerCore& core, QObject* parent) : QObject(parent), core_(core) {
    connect(&server_, &QTcpServer::newConnection, this, &DemoServer::OnNewConnection);
}

bool DemoServer::Listen(const HostPort& address, QString& error) {
    QHostAddress host;
    if (address.host == QLatin1String("localhost")) {
        host = QHostAddress(QHostAddress::LocalHost);
    } else if (!host.setAddress(address.host)) {
        error = QStringLiteral("\"%1\" is not an IPv4 or IPv6 address.").arg(address.host);
        return false;
    }
    server_.setMaxPendingConnections(core_.MaxConnections());
    // Many clients may connect at the same moment.
    server_.setListenBacklogSize(qMin(core_.MaxConnections(), MaxBacklog));
    if (!server_.listen(host, static_cast<quint16>(address.port))) {
        error = QStringLiteral("Cannot listen on %1:%2: %3")
                    .arg(address.host)
                    .arg(address.port)
                    .arg(server_.errorString());
        return false;
    }
    return true;
}

QString DemoServer::ListeningAddress() const {
    const QHostAddress host = server_.serverAddress();
    const QString text = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(host.toString())
                             : host.toString();
    return QStringLiteral("%1:%2").arg(text).arg(server_.serverPort());
}

void DemoServer::OnNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        const bool full = connections_ >= core_.MaxConnections();
        auto* connection = new Connection(socket, core_, full, this);
        ++connections_;
        connect(connection, &Connection::Closed, this, [this] { --connections_; });
    }
}
