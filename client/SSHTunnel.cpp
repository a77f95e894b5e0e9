#include "linkor/client/SSHTunnel.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>

#include "linkor/base/EventfulWait.h"
#include "linkor/base/MFunStr.h"
#include "linkor/client/ComponentSignon.h"
#include "linkor/client/RunAndCapture.h"
#include "linkor/client/Trpcl.h"
#include "linkor/client/TunnelLog.h"
#include "linkor/client/TunnelProgram.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ErrorTable.h"

namespace {

const QString MachineKey = QStringLiteral("Software\\Mervo\\Linkor");
const QString Loopback = QStringLiteral("127.0.0.1");
const QString OlderReflection = QStringLiteral("Reflection_14");

constexpr int ForwardWaitMs = 5000;
// One round of the wait takes at most about 250 ms, 200 for the probe and 50 for the pause, so
// 5000 ms leave room for some 20 rounds or more.
constexpr int ProbeLimitMs = 200;
constexpr int ProbePauseMs = 50;
constexpr qsizetype MaxReportedOutput = 2000;
constexpr qsizetype MaxPasswordBytes = 4096;

ELinkorError TunnelError(const QString& reason) {
    return ELinkorError(QStringLiteral("The SSH tunnel could not be made: ") + reason,
                        QStringLiteral("open SSH tunnel"), SocketCode::ConnectionRefused,
                        ErrorMnemonic(SocketCode::ConnectionRefused));
}

int PortNumber(const QString& text, const QString& what) {
    bool ok = false;
    // Blanks around the number are accepted, so " 2222 " gives 2222, while "0", "65536" and "22a"
    // are refused.
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 1 || value > 65535) {
        throw TunnelError(QStringLiteral("%1 must be a port number from 1 to 65535, not \"%2\".")
                              .arg(what, text));
    }
    return value;
}

// A name handed to the SSH client that starts with "-" would be read as one
// of its options, and blanks or control characters are never part of a host
// or user name.
void CheckName(const QString& name, const QString& what) {
    // An empty name passes, as it has no character to refuse; plink can therefore run without a
    // user name.
    bool plain = !name.startsWith(QLatin1Char('-'));
    for (const QChar c : name) {
        plain = plain && c.unicode() > ' ' && c.unicode() != 0x7f;
    }
    if (!plain) {
        throw TunnelError(
            QStringLiteral("the %1 \"%2\" cannot be handed to the SSH client.").arg(what, name));
    }
}

QString ServerPortSetting() {
    const QString text =
        ReadRegistryString(RegistryRoot::LocalMachine, MachineKey, SSHServerPortSetting);
    return text.trimmed().isEmpty()
               ? QString()
               : QString::number(PortNumber(text, QStringLiteral("The setting SSHServerPort")));
}

QStringList HostKeySetting() {
    QStringList keys;
    const QString text =
        ReadRegistryString(RegistryRoot::LocalMachine, MachineKey, SSHHostKeySetting);
    for (const QString& key : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // "a; b;;" gives the two keys "a" and "b": the split drops the empty parts and this
        // removes the blank.
        const QString trimmed = key.trimmed();
        CheckName(trimmed, QStringLiteral("host key"));
        keys.append(trimmed);
    }
    return keys;
}

// The local end of the forward must be free: otherwise the client cannot
// listen there, and the connection would reach whatever listens instead.
void CheckLocalPortFree(int port) {
    // The listener closes when the probe goes out of scope, which frees the port for the SSH
    // client to bind.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, static_cast<quint16>(port))) {
        throw TunnelError(QStringLiteral("the local port %1 is in use; choose a free one with "
                                         "SSHPORT=port.")
                              .arg(port));
    }
}

QStringList Ssh2Arguments(const TRPCLinkor& component, const QString& forward) {
    const QString version = GetPiece(RunAndCapture(QStringLiteral("SSH2 -V"), QStringLiteral("/")),
                                     QStringLiteral("."), 1);
    // An exact match leaves out -C and selects hmac-sha1; any other version text gets -C and
    // hmac-sha512.
    const bool older = version == OlderReflection;
    QStringList arguments{QStringLiteral("-L"), forward, QStringLiteral("-S")};
    if (!older) {
        arguments << QStringLiteral("-C");
    }
    arguments << QStringLiteral("-o") << QStringLiteral("TryEmptyPassword=yes")
              << QStringLiteral("-m")
              << (older ? QStringLiteral("hmac-sha1") : QStringLiteral("hmac-sha512"))
              << QStringLiteral("-o") << QStringLiteral("FipsMode=yes") << QStringLiteral("-o")
              << QStringLiteral("connectionReuse=no") << QStringLiteral("-o")
              << QStringLiteral("StrictHostKeyChecking=yes");
    if (const QString serverPort = ServerPortSetting(); !serverPort.isEmpty()) {
        arguments << QStringLiteral("-p") << serverPort;
    }
    arguments << component.SSHUser() + QLatin1Char('@') + component.Server();
    return arguments;
}

// Whether this plink can read its password from a file: older ones take it
// only on their command line, where every local user can read it.
bool PlinkReadsPasswordFile(const QString& plink, std::chrono::milliseconds limit) {
    static QHash<QString, bool> known;
    if (const auto found = known.constFind(plink); found != known.constEnd()) {
        return *found;
    }
    QProcess help;
    help.setProcessChannelMode(QProcess::MergedChannels);
    help.start(plink, {QStringLiteral("--help")});
    // The program's windows go on painting meanwhile, within the time limit.
    const bool finished = WaitKeepingEvents(
        [&help] { return help.state() == QProcess::NotRunning || help.waitForFinished(0); }, limit);
    if (!finished) {
        help.kill();
        help.waitForFinished(ProbeLimitMs);
        throw TunnelError(
            QStringLiteral("%1 --help did not answer within %2 s.")
                .arg(plink)
                .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
    }
    const bool reads = help.readAll().contains("-pwfile");
    known.insert(plink, reads);
    return reads;
}

QStringList PlinkArguments(const TRPCLinkor& component, const QString& forward, bool withPassword) {
    QStringList arguments{QStringLiteral("-ssh"), QStringLiteral("-batch"), QStringLiteral("-N")};
    for (const QString& key : HostKeySetting()) {
        arguments << QStringLiteral("-hostkey") << key;
    }
    if (const QString serverPort = ServerPortSetting(); !serverPort.isEmpty()) {
        arguments << QStringLiteral("-P") << serverPort;
    }
    if (withPassword) {
        // The argument list carries a path, not the password: plink reads from its own descriptor
        // 3, so the password must be readable there when it starts. -noagent keeps keys held by an
        // agent from being tried.
        arguments << QStringLiteral("-noagent") << QStringLiteral("-pwfile")
                  << QStringLiteral("/dev/fd/3");
    }
    if (!component.SSHUser().isEmpty()) {
        arguments << QStringLiteral("-l") << component.SSHUser();
    }
    arguments << QStringLiteral("-L") << Loopback + QLatin1Char(':') + forward
              << component.Server();
    return arguments;
}

QString Printed(QProcess& process) {
    QString text = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (text.size() > MaxReportedOutput) {
        text = text.left(MaxReportedOutput) + QStringLiteral(" ...");
    }
    return text;
}

bool ForwardAccepts(int port) {
    QTcpSocket probe;
    probe.connectToHost(Loopback, static_cast<quint16>(port));
    WaitKeepingEvents(
        [&probe] {
            return probe.state() == QAbstractSocket::ConnectedState ||
                   probe.state() == QAbstractSocket::UnconnectedState;
        },
        std::chrono::milliseconds(ProbeLimitMs));
    const bool accepted = probe.state() == QAbstractSocket::ConnectedState;
    probe.abort();
    return accepted;
}

// Waits until the forward accepts a connection, at most the fixed wait; a
// client that ends meanwhile fails the tunnel with what it printed.
void WaitForForward(const QString& client, int port) {
    QProcess* process = TunnelProgram::Process();
    const QDeadlineTimer deadline(ForwardWaitMs);
    while (!deadline.hasExpired()) {
        if (process->state() == QProcess::NotRunning) {
            const QString printed = Printed(*process);
            qCInfo(lcTunnel).noquote() << client << "ended with exit code" << process->exitCode()
                                       << "before its forward listened; it printed:" << printed;
            throw TunnelError(
                QStringLiteral("%1 ended (exit code %2)%3")
                    .arg(client)
                    .arg(process->exitCode())
                    .arg(printed.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + printed));
        }
        if (ForwardAccepts(port)) {
            return;
        }
        WaitKeepingEvents(
            [process] {
                return process->state() == QProcess::NotRunning || process->waitForFinished(0);
            },
            std::chrono::milliseconds(ProbePauseMs));
    }
}

}  // namespace

void OpenSSHTunnel(TRPCLinkor& component, QString& address, int& port) {
    component.SetIPsecSecurity(0);
    const QString portText = component.SSHport().isEmpty()
                                 ? QString::number(component.ListenerPort())
                                 : component.SSHport();
    const int localPort = PortNumber(portText, QStringLiteral("The local port (SSHPORT=)"));
    ComponentSignon& ui = CurrentComponentSignon();
    if (component.SSHUser().isEmpty()) {
        component.SetSSHUser(ui.PromptSSHUser());
    }
    CheckName(component.Server(), QStringLiteral("server"));
    CheckName(component.SSHUser(), QStringLiteral("SSH user name"));
    const QString forward = QString::number(localPort) + QLatin1Char(':') + component.Server() +
                            QLatin1Char(':') + QString::number(component.ListenerPort());
    CheckLocalPortFree(localPort);

    QString client;
    QString program;
    QStringList arguments;
    QByteArray secret;
    if (component.UseSecureConnection() == TSecure::secureAttachmate) {
        client = QStringLiteral("SSH2");
        program = client;
        arguments = Ssh2Arguments(component, forward);
    } else {
        client = QStringLiteral("plink");
        if (component.SSHpw().isEmpty()) {
            component.SetSSHpw(ui.PromptPlinkPassword());
        }
        program = QStandardPaths::findExecutable(client);
        if (program.isEmpty()) {
            throw TunnelError(QStringLiteral(
                "plink was not found; install PuTTY's plink (Debian: putty-tools)."));
        }
        secret = component.SSHpw().toUtf8();
        if (secret.size() > MaxPasswordBytes) {
            secret.fill('\0');
            throw TunnelError(QStringLiteral("the plink password is longer than 4096 bytes."));
        }
        if (!secret.isEmpty() &&
            !PlinkReadsPasswordFile(program, std::chrono::seconds(component.RPCTimeLimit()))) {
            secret.fill('\0');
            throw TunnelError(QStringLiteral(
                "this plink cannot read its password from a file (-pwfile), and a password on "
                "its command line could be read by others; install PuTTY 0.77 or later."));
        }
        arguments = PlinkArguments(component, forward, !secret.isEmpty());
    }

    QString startError;
    if (!TunnelProgram::Start(program, arguments, std::move(secret), component.SSHHide(),
                              startError)) {
        throw TunnelError(QStringLiteral("%1 could not be started: %2").arg(client, startError));
    }
    WaitForForward(client, localPort);
    if (!component.SSHUser().isEmpty()) {
        component.SetIPsecSecurity(2);
    }
    address = Loopback;
    port = localPort;
}
