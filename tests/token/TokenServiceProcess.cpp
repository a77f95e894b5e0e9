#include "tests/token/TokenServiceProcess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include "tests/token/TestPki.h"

namespace {

constexpr int StartLimitMs = 30000;
constexpr int StopLimitMs = 10000;

}  // namespace

TokenServiceProcess::~TokenServiceProcess() {
    Stop();
}

bool TokenServiceProcess::Start(const TestPki& pki, const QStringList& extraArguments) {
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
    QByteArray output;
    const QDeadlineTimer deadline(StartLimitMs);
    while (!deadline.hasExpired() && process_->state() != QProcess::NotRunning) {
        process_->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        output += process_->readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromLocal8Bit(output));
        if (match.hasMatch()) {
            port_ = match.captured(1).toInt();
            return true;
        }
    }
    error_ = QStringLiteral("qvn-sample-sts did not start: ") +
             QString::fromLocal8Bit(process_->readAllStandardError());
    Stop();
    return false;
}

bool TokenServiceProcess::Stop() {
    if (!process_) {
        return false;
    }
    bool clean = false;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (process_->waitForFinished(StopLimitMs)) {
            clean = process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
        } else {
            process_->kill();
            process_->waitForFinished(StopLimitMs);
        }
    }
    process_.reset();
    return clean;
}

QString TokenServiceProcess::Url() const {
    return QStringLiteral("https://127.0.0.1:%1/STS/RequestSecurityToken").arg(port_);
}
