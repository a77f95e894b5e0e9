#include "ThrowawaySshd.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include "tests/support/ServerProcess.h"

namespace {

const QString Sshd = QStringLiteral("/usr/sbin/sshd");
constexpr int RunLimitMs = 30000;
constexpr int ReadyLimitMs = 10000;
constexpr int LaunchAttempts = 3;

// The alphabet has lower-case letters and digits without l, o, 0 and 1, so the text fits a Linux
// user name and needs no quoting.
QString RandomText(int length) {
    static const QString alphabet = QStringLiteral("abcdefghijkmnpqrstuvwxyz23456789");
    QString text;
    for (int i = 0; i < length; ++i) {
        text += alphabet.at(QRandomGenerator::global()->bounded(alphabet.size()));
    }
    return text;
}

int FreePort() {
    // Port 0 lets the system choose. The probe's destructor releases the port on return so that
    // sshd can bind it; a result of 0 means that listening failed.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

}  // namespace

QString ThrowawaySshd::WhyUnavailable() {
    if (::geteuid() != 0) {
        return QStringLiteral("needs root for a temporary user and sshd (CI runs as root)");
    }
    if (!QFileInfo(Sshd).isExecutable()) {
        return QStringLiteral("no /usr/sbin/sshd (package openssh-server)");
    }
    return QString();
}

ThrowawaySshd::~ThrowawaySshd() {
    if (server_) {
        StopProcess(*server_, 5000);
    }
    if (userMade_) {
        Run(QStringLiteral("userdel"), {user_});
    }
}

bool ThrowawaySshd::Run(const QString& program, const QStringList& arguments,
                        const QByteArray& input) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(RunLimitMs)) {
        error_ = program + QStringLiteral(": ") + process.errorString();
        return false;
    }
    process.write(input);
    // Closing the channel even for empty input gives a tool that reads standard input an end of
    // file instead of a wait until the limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(RunLimitMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        error_ = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    lastOutput_ = QString::fromLocal8Bit(process.readAll());
    return true;
}

bool ThrowawaySshd::MakeUser() {
    user_ = QStringLiteral("lktun") + RandomText(8);
    password_ = RandomText(12) + QStringLiteral("-P9");
    if (!Run(QStringLiteral("useradd"),
             {QStringLiteral("-M"), QStringLiteral("-s"), QStringLiteral("/bin/sh"),
              QStringLiteral("-d"), QStringLiteral("/nonexistent"), user_})) {
        return false;
    }
    // Set before the password step, so that the destructor deletes the user even if chpasswd
    // fails.
    userMade_ = true;
    // The password goes in on standard input, never on a command line.
    return Run(QStringLiteral("chpasswd"), {}, (user_ + QLatin1Char(':') + password_).toUtf8());
}

bool ThrowawaySshd::Launch() {
    const QString config = directory_.filePath(QStringLiteral("sshd_config"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error_ = QStringLiteral("cannot write ") + config;
        return false;
    }
    file.write(QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nUsePAM no\n"
                              "PasswordAuthentication yes\nKbdInteractiveAuthentication no\n"
                              "AllowTcpForwarding yes\nStrictModes no\nPidFile none\n"
                              "AllowUsers %3\n")
                   .arg(port_)
                   .arg(directory_.filePath(QStringLiteral("hostkey")), user_)
                   .toUtf8());
    file.close();
    // On a retry this also destroys the previous attempt's QProcess, which kills its sshd if that
    // is still running.
    server_ = std::make_unique<QProcess>();
    server_->setProcessChannelMode(QProcess::MergedChannels);
    // -D keeps sshd in the foreground, so server_ controls the real server and not a parent that
    // has exited; -e sends its log to the output read on failure.
    server_->start(Sshd,
                   {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config});
    if (!server_->waitForStarted(RunLimitMs)) {
        error_ = QStringLiteral("sshd: ") + server_->errorString();
        return false;
    }
    const QDeadlineTimer deadline(ReadyLimitMs);
    while (!deadline.hasExpired()) {
        if (server_->state() == QProcess::NotRunning) {
            error_ = QStringLiteral("sshd ended: ") + QString::fromLocal8Bit(server_->readAll());
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port_));
        // An open port is not enough, as another program may have taken it; the greeting shows
        // that an SSH server answers.
        if (probe.waitForConnected(200) && probe.waitForReadyRead(2000) &&
            probe.readAll().startsWith("SSH-")) {
            return true;
        }
        // More than a pause: with no event loop running here, this wait lets QProcess notice that
        // sshd has ended.
        server_->waitForFinished(50);
    }
    error_ = QStringLiteral("sshd did not answer within 10 s");
    return false;
}

bool ThrowawaySshd::Start() {
    if (const QString why = WhyUnavailable(); !why.isEmpty()) {
        error_ = why;
        return false;
    }
    if (!directory_.isValid()) {
        error_ = QStringLiteral("no temporary directory");
        return false;
    }
    const QString key = directory_.filePath(QStringLiteral("hostkey"));
    if (!Run(QStringLiteral("ssh-keygen"),
             {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
              QStringLiteral("-N"), QString(), QStringLiteral("-f"), key}) ||
        !Run(QStringLiteral("ssh-keygen"),
             {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"),
              QStringLiteral("-f"), key + QStringLiteral(".pub")})) {
        return false;
    }
    // The listing looks like "256 SHA256:abc name (ED25519)", so field 1, counted from 0, is
    // "SHA256:abc".
    fingerprint_ = lastOutput_.section(QLatin1Char(' '), 1, 1);
    if (!MakeUser() || !QDir().mkpath(QStringLiteral("/run/sshd"))) {
        return false;
    }
    // The free port may be taken between the probe and sshd's listen.
    for (int attempt = 0; attempt < LaunchAttempts; ++attempt) {
        port_ = FreePort();
        if (Launch()) {
            return true;
        }
    }
    return false;
}
