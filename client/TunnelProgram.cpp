#include "linkor/client/TunnelProgram.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "linkor/base/Exception.h"

namespace {

constexpr int SecretDescriptor = 3;
constexpr int EndLimitMs = 3000;

// The processes belong to the application object, so that any still running
// are ended with it. The recorded one stays until it is terminated, also when
// it has ended by itself, so that the disconnect still finds it.
QPointer<QProcess>& RecordedProcess() {
    static QPointer<QProcess> process;
    return process;
}

// The recorded program leaves the record and goes once it has ended.
void ReleaseRecord() {
    QProcess* process = RecordedProcess().data();
    RecordedProcess() = nullptr;
    if (process == nullptr) {
        return;
    }
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
    } else {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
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
    ReleaseRecord();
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
    process->start();
    if (!process->waitForStarted()) {
        error = process->errorString();
        return false;
    }
    RecordedProcess() = process.release();
    return true;
}

bool Recorded() {
    return !RecordedProcess().isNull();
}

QProcess* Process() {
    return RecordedProcess().data();
}

void Terminate() {
    QProcess* process = RecordedProcess().data();
    if (process != nullptr && process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(EndLimitMs);
    }
    ReleaseRecord();
}

}  // namespace TunnelProgram
