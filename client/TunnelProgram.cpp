#include "linkor/client/TunnelProgram.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <algorithm>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "linkor/base/EventfulWait.h"
#include "linkor/base/Exception.h"
#include "linkor/client/TunnelLog.h"

namespace {

constexpr int SecretDescriptor = 3;
constexpr int EndLimitMs = 3000;
// As long as QProcess waits for a start by default.
constexpr auto StartLimit = std::chrono::seconds(30);

constexpr int Unbound = -1;

// The arguments as the log shows them: a password given with -pw (which this
// library never does, the pipe carries it) is not shown.
QStringList ShownArguments(QStringList arguments) {
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("-pw")) {
            arguments[i + 1] = QStringLiteral("<redacted>");
        }
    }
    return arguments;
}

// The processes belong to the application object, so that any still running
// are ended with it. A recorded one stays until it is terminated, also when
// it has ended by itself, so that the disconnect still finds it.
struct Tunnel {
    int socket = Unbound;
    QPointer<QProcess> process;
};

// In the order started. Touched only from the user-interface thread.
std::vector<Tunnel>& Tunnels() {
    static std::vector<Tunnel> tunnels;
    return tunnels;
}

// A program that left the record goes once it has ended.
void Release(QProcess* process) {
    if (process == nullptr) {
        return;
    }
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
    } else {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    }
}

void End(QProcess* process) {
    if (process != nullptr && process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(EndLimitMs);
    }
    Release(process);
}

// Ends and forgets the tunnels that `matches` picks.
template <typename Matches>
void EndWhere(Matches matches) {
    std::vector<Tunnel>& tunnels = Tunnels();
    std::vector<QPointer<QProcess>> ending;
    for (auto it = tunnels.begin(); it != tunnels.end();) {
        if (matches(*it)) {
            ending.push_back(it->process);
            it = tunnels.erase(it);
        } else {
            ++it;
        }
    }
    for (const QPointer<QProcess>& process : ending) {
        End(process.data());
    }
}

#ifdef Q_OS_UNIX
// A pipe that holds the secret and is closed for writing: the child reads it
// to the end, and nothing else can open it.
struct SecretPipe {
    int readEnd = -1;
    ~SecretPipe() {
        if (readEnd >= 0) {
            ::close(readEnd);
        }
    }
};

bool FillPipe(SecretPipe& pipe, QByteArray& secret, QString& error) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = QStringLiteral("No pipe could be made to hand the password over.");
        return false;
    }
    pipe.readEnd = ends[0];
    const ssize_t written = ::write(ends[1], secret.constData(), secret.size());
    ::close(ends[1]);
    secret.fill('\0');
    if (written != secret.size()) {
        error = QStringLiteral("The password could not be handed over through a pipe.");
        return false;
    }
    return true;
}
#endif

}  // namespace

namespace TunnelProgram {

bool Start(const QString& program, const QStringList& arguments, QByteArray secret,
           [[maybe_unused]] bool hidden, QString& error) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        throw Exception(QStringLiteral("A tunnel program needs the application object."));
    }
    TerminateUnbound();
    auto process = std::make_unique<QProcess>(application);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
    SecretPipe pipe;
    if (!secret.isEmpty()) {
        if (!FillPipe(pipe, secret, error)) {
            return false;
        }
        const int readEnd = pipe.readEnd;
        process->setChildProcessModifier([readEnd] {
            if (readEnd == SecretDescriptor) {
                ::fcntl(readEnd, F_SETFD, 0);
            } else {
                ::dup2(readEnd, SecretDescriptor);
            }
        });
    }
#else
    if (hidden) {
        process->setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
            arguments->flags |= CREATE_NO_WINDOW;
        });
    }
    if (!secret.isEmpty()) {
        secret.fill('\0');
        error =
            QStringLiteral("Handing a password to the SSH client is not built for this system.");
        return false;
    }
#endif
    qCInfo(lcTunnel).noquote() << "starting" << program << ShownArguments(arguments).join(u' ');
    process->start();
    // The program's windows go on painting while the system starts it.
    WaitKeepingEvents([&process] { return process->state() != QProcess::Starting; }, StartLimit);
    // One that started and ended already is judged by what it printed.
    if (process->state() == QProcess::Starting || process->error() == QProcess::FailedToStart) {
        error = process->state() == QProcess::Starting
                    ? QStringLiteral("it did not start within %1 s").arg(qint64(StartLimit.count()))
                    : process->errorString();
        qCInfo(lcTunnel) << "could not start:" << error;
        return false;
    }
    QObject::connect(process.get(), &QProcess::finished, process.get(), [](int code) {
        qCInfo(lcTunnel) << "the SSH client ended with exit code" << code;
    });
    Tunnels().push_back(Tunnel{Unbound, process.release()});
    return true;
}

void BindTo(int socket) {
    for (Tunnel& tunnel : Tunnels()) {
        if (tunnel.socket == Unbound) {
            tunnel.socket = socket;
        }
    }
}

bool Recorded() {
    return !Tunnels().empty();
}

bool Recorded(int socket) {
    const std::vector<Tunnel>& tunnels = Tunnels();
    return std::any_of(tunnels.begin(), tunnels.end(),
                       [socket](const Tunnel& tunnel) { return tunnel.socket == socket; });
}

QProcess* Process() {
    return Tunnels().empty() ? nullptr : Tunnels().back().process.data();
}

void TerminateUnbound() {
    EndWhere([](const Tunnel& tunnel) { return tunnel.socket == Unbound; });
}

void Terminate(int socket) {
    EndWhere([socket](const Tunnel& tunnel) { return tunnel.socket == socket; });
}

void Terminate() {
    EndWhere([](const Tunnel&) { return true; });
}

}  // namespace TunnelProgram
