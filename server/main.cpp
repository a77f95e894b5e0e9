// qvn-sample-server: the demo server of the wire protocol.
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "linkor/base/AnsiCodePage.h"
#include "linkor/base/Exception.h"
#include "linkor/server/DemoServer.h"
#include "linkor/server/Procedures.h"
#include "linkor/server/QuitOnSignals.h"
#include "linkor/server/SeedLoader.h"
#include "linkor/server/ServerCore.h"
#include "linkor/server/ServerOptions.h"
#include "linkor/server/ServerTls.h"
#include "linkor/server/Store.h"
#include "linkor/server/TokenSignOn.h"
#include "linkor/util/ZQRHash.h"

namespace {

// Returns the exit status so that callers can end main with it; options that cannot be parsed end
// with 2 instead.
int Fail(const QString& message) {
    std::fprintf(stderr, "qvn-sample-server: %s\n", qPrintable(message));
    return 1;
}

bool UseCipherTableFile(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read the cipher table %1: %2").arg(path, file.errorString());
        return false;
    }
    try {
        // The parsing comes first within this line: if it throws, UseCipherTable is not called and
        // the table in use stays as it was.
        UseCipherTable(ParseCipherTable(file.readAll()));
    } catch (const Exception& e) {
        error = QStringLiteral("The cipher table %1 is not valid: %2").arg(path, e.Message());
        return false;
    }
    return true;
}

}  // namespace

// Sets up in the order of dependence: what the threads share, then the store, the core on top of
// it and the server on top of that. Each failure returns before the event loop starts. The locals
// are destroyed in reverse, so the server goes before the core and the core before the store.
int main(int argc, char** argv) {
    // The threads wait on sockets and timers only: Qt's own dispatcher does
    // that with less work a turn than GLib's. Read as each thread starts.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<ServerOptions> options = ParseServerOptions(app.arguments().mid(1), error);
    if (!options) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    if (!options->cipherTable.isEmpty() && !UseCipherTableFile(options->cipherTable, error)) {
        return Fail(error);
    }
    // Loaded now, before the workers start: from then on they only read it.
    try {
        // The result is dropped: the call is made to have the table loaded, and to let a bad one
        // end the start here instead of surfacing later.
        CipherTable();
    } catch (const Exception& e) {
        return Fail(e.Message());
    }
    AnsiCodePage::Active();
    // In place before the store opens: a signal during the first start ends
    // the process only once the new database is whole.
    if (!QuitOnSignals(app)) {
        return Fail(QStringLiteral("Cannot install the signal handlers."));
    }
    Store store;
    if (!store.Open(options->database, error)) {
        return Fail(error);
    }
    // Kept in a variable because the store may no longer be empty once the seed is in, and the
    // messages below still need the answer.
    const bool seeding = store.IsEmpty() && !options->seed.isEmpty();
    if (seeding && !LoadSeed(options->seed, store, ApplicationProcedureNames(), error)) {
        return Fail(error);
    }
    // Runs with or without a seed, but not after one that failed to load.
    if (!store.FinishCreation(error)) {
        return Fail(error);
    }
    if (seeding) {
        std::fprintf(stderr, "qvn-sample-server: loaded the seed %s into %s\n",
                     qPrintable(options->seed), qPrintable(options->database));
    } else if (!options->seed.isEmpty()) {
        std::fprintf(stderr,
                     "qvn-sample-server: %s already holds data; the seed is not loaded again\n",
                     qPrintable(options->database));
    }
    // Done at each start that names such a server, also on a database that already holds data.
    if (options->authenticatingServer &&
        !store.RedirectAuthentication(options->authenticatingServer->host,
                                      options->authenticatingServer->port)) {
        return Fail(QStringLiteral("Cannot record the authenticating server."));
    }
    ServerCore core(store);
    core.SetIdleTimeoutMs(options->idleTimeoutMs);
    core.SetHandshakeTimeoutMs(options->handshakeTimeoutMs);
    core.SetRequestTimeoutMs(options->requestTimeoutMs);
    core.SetMaxConnectionsPerAddress(options->maxConnectionsPerAddress);
    if (!options->authenticatingServerTlsCa.isEmpty()) {
        const std::optional<QList<QSslCertificate>> authorities =
            LoadAuthorities(options->authenticatingServerTlsCa, error);
        if (!authorities) {
            return Fail(error);
        }
        core.SetPeerTlsAuthorities(*authorities);
    }
    // Without this option the core gets no key here, and EssoValidate turns down each token while
    // the key is empty.
    if (!options->tokenServiceKey.isEmpty() &&
        !UseTokenServiceKey(core, options->tokenServiceKey, error)) {
        return Fail(error);
    }
    DemoServer server(core, options->threads);
    if (!options->tlsCertificate.isEmpty()) {
        const std::optional<QSslConfiguration> tls =
            LoadServerTls(options->tlsCertificate, options->tlsKey, options->tlsClientCa, error);
        if (!tls) {
            return Fail(error);
        }
        // Set before Listen, so that no connection is accepted ahead of it.
        server.UseTls(*tls);
    }
    if (!server.Listen(options->listen, error)) {
        return Fail(error);
    }
    std::printf("qvn-sample-server listening on %s\n", qPrintable(server.ListeningAddress()));
    // Flushed because stdout is buffered when it goes to a pipe or a file, and a program waiting
    // for this line might otherwise not see it while the server runs.
    std::fflush(stdout);
    const int rc = app.exec();
    std::fprintf(stderr, "qvn-sample-server: stopped\n");
    return rc;
}
