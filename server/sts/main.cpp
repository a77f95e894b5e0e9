// qvn-sample-sts: the demo token service. HTTPS with a client certificate;
// answers the token request with a signed assertion that the demo server
// checks with the key the two share.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <cstdio>

#include "linkor/server/HostPort.h"
#include "linkor/server/QuitOnSignals.h"
#include "linkor/server/sts/Identities.h"
#include "linkor/server/sts/SamlAssertion.h"
#include "linkor/server/sts/TokenService.h"
#include "linkor/wire/PemFiles.h"

namespace {

// A file of exactly 1048576 bytes is still read.
constexpr qint64 MaxFileBytes = 1024 * 1024;
constexpr int MaxLifetimeSeconds = 24 * 60 * 60;

const QString Usage = QStringLiteral(
    "Usage: qvn-sample-sts [options]\n"
    "  --listen ADDR:PORT       where to listen (default 127.0.0.1:9301; port 0 picks a free one)\n"
    "  --certificate FILE       the service's certificate (PEM)\n"
    "  --key FILE               the service's private key (PEM, unencrypted)\n"
    "  --client-ca FILE         the CA (PEM) whose client certificates are accepted\n"
    "  --signing-key FILE       the key shared with the demo server (at least 32 bytes)\n"
    "  --identities FILE        the identities, by client certificate common name (JSON)\n"
    "  --lifetime-seconds N     how long a token is valid (default 300)\n");

// Exit code 1 stands for bad settings or a failed start; a malformed command line returns 2
// instead.
int Fail(const QString& message) {
    std::fprintf(stderr, "qvn-sample-sts: %s\n", qPrintable(message));
    return 1;
}

std::optional<QByteArray> ReadSmallFile(const QString& path) {
    QFile file(path);
    // The size is tested before reading, so an oversized file never reaches memory. A missing file
    // reports size 0 and is caught by open. An empty file gives an empty array, not nullopt, and
    // is left to the checks in main.
    if (path.isEmpty() || file.size() > MaxFileBytes || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

// Every connection is a descriptor: take as many as the system allows.
void RaiseDescriptorLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QHash<QString, QString> options{{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:9301")},
                                    {QStringLiteral("--lifetime-seconds"), QStringLiteral("300")}};
    const QStringList known = {QStringLiteral("--listen"),
                               QStringLiteral("--certificate"),
                               QStringLiteral("--key"),
                               QStringLiteral("--client-ca"),
                               QStringLiteral("--signing-key"),
                               QStringLiteral("--identities"),
                               QStringLiteral("--lifetime-seconds")};
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); i += 2) {
        if (!known.contains(arguments[i]) || i + 1 >= arguments.size()) {
            std::fprintf(stderr, "%s", qPrintable(Usage));
            return 2;
        }
        options.insert(arguments[i], arguments[i + 1]);
    }
    const std::optional<HostPort> listen = ParseHostPort(options.value("--listen"), true);
    if (!listen) {
        return Fail(QStringLiteral("--listen needs ADDR:PORT."));
    }
    bool ok = false;
    const int lifetime = options.value("--lifetime-seconds").toInt(&ok);
    if (!ok || lifetime < 1 || lifetime > MaxLifetimeSeconds) {
        return Fail(QStringLiteral("--lifetime-seconds needs a number from 1 to %1.")
                        .arg(MaxLifetimeSeconds));
    }
    QString pemError;
    const std::optional<QList<QSslCertificate>> chain =
        ReadPemCertificates(options.value("--certificate"), "certificate", pemError);
    const std::optional<QSslKey> privateKey =
        chain ? ReadPemPrivateKey(options.value("--key"), "key", pemError) : std::nullopt;
    const std::optional<QList<QSslCertificate>> clientCas =
        privateKey ? ReadPemCertificates(options.value("--client-ca"), "client CA", pemError)
                   : std::nullopt;
    if (!clientCas) {
        return Fail(pemError + QStringLiteral("\n") + Usage);
    }
    const std::optional<QByteArray> signingKey = ReadSmallFile(options.value("--signing-key"));
    if (!signingKey) {
        return Fail(QStringLiteral("--signing-key must name a readable file.\n") + Usage);
    }
    const QByteArray shared = signingKey->trimmed();
    if (shared.size() < SamlAssertion::MinimumKeyBytes) {
        return Fail(QStringLiteral("The signing key must hold at least %1 bytes.")
                        .arg(SamlAssertion::MinimumKeyBytes));
    }
    QString error;
    std::optional<Identities> identities = Identities::Load(options.value("--identities"), error);
    if (!identities) {
        return Fail(error);
    }

    if (!QuitOnSignals(app)) {
        return Fail(QStringLiteral("Cannot install the signal handlers."));
    }
    RaiseDescriptorLimit();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(*chain);
    tls.setPrivateKey(*privateKey);
    tls.setCaCertificates(*clientCas);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    TokenService service({tls, std::move(*identities), shared, lifetime});
    if (!service.Listen(*listen, error)) {
        return Fail(error);
    }
    std::printf("qvn-sample-sts listening on %s\n", qPrintable(service.ListeningAddress()));
    std::fflush(stdout);
    const int rc = app.exec();
    std::fprintf(stderr, "qvn-sample-sts: stopped\n");
    return rc;
}
