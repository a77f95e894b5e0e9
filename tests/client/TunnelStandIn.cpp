// A stand-in for an SSH client in tests. Every run appends its arguments, joined
// by " | ", as one line to the file LINKOR_STANDIN_RECORD names. "-V" prints
// LINKOR_STANDIN_VERSION; "--help" prints LINKOR_STANDIN_HELP, or else a help
// line that offers -pwfile, unless LINKOR_STANDIN_HELP_HANGS is set: then it
// never answers and runs until it is killed. With LINKOR_STANDIN_EXIT set it ends at once with that
// exit code. Otherwise it makes the local forward of its -L argument
// ([bind:]port:host:hostport) on loopback, as a real client would once
// connected, and carries each connection over until it is killed.
#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>

namespace {

void Record(const QStringList& arguments) {
    const QString path = qEnvironmentVariable("LINKOR_STANDIN_RECORD");
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::Append | QIODevice::Text)) {
        return;
    }
    file.write((arguments.join(QStringLiteral(" | ")) + QLatin1Char('\n')).toUtf8());
}

void Carry(QTcpSocket* from, QTcpSocket* to) {
    QObject::connect(from, &QTcpSocket::readyRead, to, [from, to] { to->write(from->readAll()); });
    QObject::connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    Record(arguments);
    if (arguments == QStringList{QStringLiteral("-V")}) {
        std::printf("%s\n", qgetenv("LINKOR_STANDIN_VERSION").constData());
        return 0;
    }
    if (arguments == QStringList{QStringLiteral("--help")}) {
        if (qEnvironmentVariableIsSet("LINKOR_STANDIN_HELP_HANGS")) {
            return app.exec();
        }
        std::printf("%s\n", qEnvironmentVariableIsSet("LINKOR_STANDIN_HELP")
                                ? qgetenv("LINKOR_STANDIN_HELP").constData()
                                : "  -pwfile file   login with password read from specified file");
        return 0;
    }
    if (qEnvironmentVariableIsSet("LINKOR_STANDIN_EXIT")) {
        std::fprintf(stderr, "stand-in ends at once\n");
        return qEnvironmentVariableIntValue("LINKOR_STANDIN_EXIT");
    }
    const qsizetype at = arguments.indexOf(QStringLiteral("-L"));
    const QStringList forward = arguments.value(at + 1).split(QLatin1Char(':'));
    if (at < 0 || forward.size() < 3) {
        std::fprintf(stderr, "stand-in: no -L [bind:]port:host:hostport\n");
        return 2;
    }
    const QString host = forward.at(forward.size() - 2);
    const auto hostPort = static_cast<quint16>(forward.last().toUInt());
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost,
                         static_cast<quint16>(forward.at(forward.size() - 3).toUInt()))) {
        std::fprintf(stderr, "stand-in: cannot listen\n");
        return 3;
    }
    QObject::connect(&listener, &QTcpServer::newConnection, &listener, [&] {
        while (QTcpSocket* inbound = listener.nextPendingConnection()) {
            auto* outbound = new QTcpSocket(inbound);
            Carry(inbound, outbound);
            Carry(outbound, inbound);
            QObject::connect(inbound, &QTcpSocket::disconnected, inbound, &QObject::deleteLater);
            outbound->connectToHost(host, hostPort);
        }
    });
    return app.exec();
}
