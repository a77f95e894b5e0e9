#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "linkor/server/HostPort.h"

// The command line of qvn-sample-server.
struct ServerOptions {
    HostPort listen{QStringLiteral("127.0.0.1"), 9200};
    QString database = QStringLiteral("qvn-sample-server.db");
    QString seed;
    std::optional<HostPort> authenticatingServer;
    int idleTimeoutMs = 0;
    QString cipherTable;
    int handshakeTimeoutMs = 5000;
    int requestTimeoutMs = 10000;
    int maxConnectionsPerAddress = 64;
    int threads = 0;  // threads serving connections; 0: one per CPU
    QString tlsCertificate;
    QString tlsKey;
    QString tlsClientCa;
    QString authenticatingServerTlsCa;
    QString tokenServiceKey;  // a file holding the key shared with the token service
};

// Parses the arguments (without the program name). Empty optional with a
// message in `error` on a mistake; `error` holds the usage text for --help.
std::optional<ServerOptions> ParseServerOptions(const QStringList& arguments, QString& error);
