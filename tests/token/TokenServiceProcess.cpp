/*
 * Runs the token service program as a child process and makes its address known to tests. Start
 * lets the system pick the port, waits until the program reports it and keeps it for Url; if none
 * arrives, it keeps the program's error output and stops it.
 */
#include "tests/token/TokenServiceProcess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include "tests/support/ServerProcess.h"
#include "tests/token/TestPki.h"

namespace {

constexpr int StartLimitMs = 30000;
constexpr int StopLimitMs = 10000;

}  // namespace

TokenServiceProcess::~TokenServiceProcess() {
    Stop();
}

bool TokenServiceProcess::Start(const TestPki& pki, const QStringList& extraArguments) {
    // Ends a service from an earlier Start, so an object can be started again.
    Stop();
    process_ = std::make_unique<QProcess>();
    process_->start(
        QStringLiteral(QVN_SAMPLE_STS_PATH),
        QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                    QStringLiteral("--certificate"), pki.ServiceCertificate(),
                    QStringLiteral("--key"), pki.ServiceKey(), QStringLiteral("--client-ca"),
                    pki.CaFile(), QStringLiteral("--signing-key"), pki.SigningKeyFile(),
                    QStringLiteral("--identities"),
                    QStringLiteral(LINKOR_SOURCE_DIR "/server/seeds/identities.json")} +
            extraArguments);
    static const QRegularExpression listening(QStringLiteral("listening on [^:\\s]+:(\\d+)"));
    port_ = AwaitListeningPort(*process_, listening, QDeadlineTimer(StartLimitMs));
    if (port_ != 0) {
        return true;
    }
    // Must come before Stop, which destroys the process and its unread output.
    error_ = QStringLiteral("qvn-sample-sts did not start: ") +
             QString::fromLocal8Bit(process_->readAllStandardError());
    Stop();
    return false;
}

bool TokenServiceProcess::Stop() {
    if (!process_) {
        return false;
    }
    const bool clean = StopProcess(*process_, StopLimitMs);
    process_.reset();
    return clean;
}

QString TokenServiceProcess::Url() const {
    return QStringLiteral("https://127.0.0.1:%1/STS/RequestSecurityToken").arg(port_);
}
