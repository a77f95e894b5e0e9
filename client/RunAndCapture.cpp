/*
 * Runs a command line through the platform's shell and gathers its merged output in one buffer,
 * bounded in both time and size. A polling loop drains the process until it ends or the deadline
 * passes, and a last read picks up what arrived after the loop's final one.
 */
#include "linkor/client/RunAndCapture.h"

#include <QDeadlineTimer>
#include <QProcess>

namespace {

constexpr int RunLimitMs = 10000;
constexpr qsizetype MaxCaptured = 64 * 1024;

QString ShellProgram() {
#ifdef Q_OS_WIN
    return QStringLiteral("cmd.exe");
#else
    return QStringLiteral("/bin/sh");
#endif
}

QStringList ShellArguments(const QString& command) {
#ifdef Q_OS_WIN
    return {QStringLiteral("/C"), command};
#else
    return {QStringLiteral("-c"), command};
#endif
}

}  // namespace

QString RunAndCapture(const QString& command, const QString& directory) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.setWorkingDirectory(directory);
    process.start(ShellProgram(), ShellArguments(command));
    if (!process.waitForStarted()) {
        return QString();
    }
    // A hung command must not hold the program for ever; what it printed
    // beyond the bound is dropped.
    QByteArray output;
    const QDeadlineTimer deadline(RunLimitMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        // Once the buffer is full, left() gets 0 and adds nothing, yet readAll still empties the
        // pipe, so a talkative command is not blocked on it and can end.
        output += process.readAll().left(MaxCaptured - output.size());
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    output += process.readAll().left(MaxCaptured - output.size());
    return QString::fromLocal8Bit(output);
}
