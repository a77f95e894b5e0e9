/*
 * Builds a command line for the sample server, runs it as a child process and turns its output
 * into a port or an error message. Start() settles the options and the database path in members,
 * and Launch() works from those alone, so Restart() can run the same setup again. Stop() and
 * Kill() save the remaining error output before they drop the process, which keeps it readable
 * afterwards. DemoServerPair starts its servers in order, because the second is given the first
 * one's address.
 */
#include "DemoServerProcess.h"

#include <sys/resource.h>

#include <QDeadlineTimer>
#include <QRegularExpression>

#include "tests/support/ServerProcess.h"

namespace {

constexpr int StopLimitMs = 10000;

const QRegularExpression ListeningLine(
    QStringLiteral("listening on (?:\\[[^\\]]*\\]|[^:\\s]+):(\\d+)\\s*$"),
    QRegularExpression::MultilineOption);

}  // namespace

DemoServerProcess::DemoServerProcess() = default;

DemoServerProcess::~DemoServerProcess() {
    Stop();
}

QString DemoServerProcess::ExecutablePath() {
    return QStringLiteral(QVN_SAMPLE_SERVER_PATH);
}

QString DemoServerProcess::SeedPath(Seed seed) {
    switch (seed) {
        case Seed::Authenticating:
            return QStringLiteral(QVN_SEED_DIR "/authenticating.json");
        case Seed::Remote:
            return QStringLiteral(QVN_SEED_DIR "/remote.json");
        case Seed::None:
            break;
    }
    return QString();
}

QString DemoServerProcess::Address() const {
    return QStringLiteral("%1:%2").arg(Host()).arg(port_);
}

bool DemoServerProcess::Running() const {
    return process_ && process_->state() != QProcess::NotRunning;
}

QString DemoServerProcess::ErrorOutput() const {
    QByteArray output = errorOutput_;
    if (process_) {
        output += process_->readAllStandardError();
    }
    return QString::fromLocal8Bit(output);
}

bool DemoServerProcess::Start(const Options& options) {
    // The old server must end first: a new directory_ below deletes the previous temporary
    // directory, database included.
    Stop();
    options_ = options;
    QString directory = options.databaseDirectory;
    if (directory.isEmpty()) {
        directory_ = std::make_unique<QTemporaryDir>();
        if (!directory_->isValid()) {
            error_ = QStringLiteral("Cannot make a temporary directory.");
            return false;
        }
        directory = directory_->path();
    }
    databasePath_ = directory + QStringLiteral("/qvn-sample-server.db");
    return Launch();
}

bool DemoServerProcess::Restart() {
    Stop();
    return Launch();
}

bool DemoServerProcess::Launch() {
    QStringList arguments = {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                             QStringLiteral("--db"), databasePath_};
    const QString seed = options_.seedFile.isEmpty() ? SeedPath(options_.seed) : options_.seedFile;
    if (!seed.isEmpty()) {
        arguments << QStringLiteral("--seed") << seed;
    }
    arguments << options_.extraArguments;
    // With this variable set, servers run with TLS unless the caller passed a certificate. The
    // check sees the caller's choice only because extraArguments were appended above.
    const QString tls = qEnvironmentVariable("LINKOR_TEST_TLS_DIR");
    if (!tls.isEmpty() && !arguments.contains(QStringLiteral("--tls-cert"))) {
        arguments << QStringLiteral("--tls-cert") << tls + QStringLiteral("/server.pem")
                  << QStringLiteral("--tls-key") << tls + QStringLiteral("/server.key");
        if (arguments.contains(QStringLiteral("--authenticating-server"))) {
            arguments << QStringLiteral("--authenticating-server-tls-ca")
                      << tls + QStringLiteral("/ca.pem");
        }
    }

    errorOutput_.clear();
    port_ = 0;
    process_ = std::make_unique<QProcess>();
    if (const int limit = options_.openFileLimit; limit > 0) {
        // The modifier runs in the child before the server's program is loaded, so the test
        // process keeps its own limit.
        process_->setChildProcessModifier([limit] {
            const rlimit files{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            ::setrlimit(RLIMIT_NOFILE, &files);
        });
    }
    const QString executable =
        options_.executable.isEmpty() ? ExecutablePath() : options_.executable;
    process_->start(executable, arguments);
    if (!process_->waitForStarted(static_cast<int>(options_.startLimit.count()))) {
        error_ = QStringLiteral("%1 did not start: %2").arg(executable, process_->errorString());
        return false;
    }
    // This deadline starts afresh after waitForStarted() has had its own, so with the default of
    // 30000 ms a launch can take up to about 60 seconds.
    port_ = AwaitListeningPort(*process_, ListeningLine, QDeadlineTimer(options_.startLimit));
    if (port_ != 0) {
        return true;
    }
    error_ = QStringLiteral("The server did not report listening. Its error output: %1")
                 .arg(ErrorOutput());
    Stop();
    return false;
}

bool DemoServerProcess::Stop() {
    if (!process_) {
        return false;
    }
    const bool clean = StopProcess(*process_, StopLimitMs);
    // Destroying the QProcess discards unread output, so it is saved first.
    errorOutput_ += process_->readAllStandardError();
    process_.reset();
    return clean;
}

void DemoServerProcess::Kill() {
    if (!process_) {
        return;
    }
    process_->kill();
    // Waiting lets the process be gone before a Restart() opens the same database.
    process_->waitForFinished(StopLimitMs);
    errorOutput_ += process_->readAllStandardError();
    process_.reset();
}

bool DemoServerPair::Start() {
    if (!authenticating.Start()) {
        error_ = QStringLiteral("authenticating server: ") + authenticating.Error();
        return false;
    }
    DemoServerProcess::Options options;
    options.seed = DemoServerProcess::Seed::Remote;
    // The port is chosen at launch, so this address exists only once the first server listens.
    options.extraArguments = {QStringLiteral("--authenticating-server"), authenticating.Address()};
    if (!remote.Start(options)) {
        error_ = QStringLiteral("remote server: ") + remote.Error();
        return false;
    }
    return true;
}
