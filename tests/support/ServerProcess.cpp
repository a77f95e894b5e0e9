/*
 * Reads a child server's output until it names its port, and later ends that child, politely first
 * and then by force.
 */
#include "tests/support/ServerProcess.h"

#include <QString>

int AwaitListeningPort(QProcess& process, const QRegularExpression& listening,
                       const QDeadlineTimer& deadline) {
    QByteArray output;
    while (!deadline.hasExpired()) {
        // Output is kept from the start, since the awaited line may arrive in pieces.
        output += process.readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromLocal8Bit(output));
        if (match.hasMatch()) {
            return match.captured(1).toInt();
        }
        // Checked after the read, so a line printed just before exiting still counts.
        if (process.state() == QProcess::NotRunning) {
            break;
        }
        // At least 1 ms: a negative timeout would wait without end.
        process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
    return 0;
}

bool StopProcess(QProcess& process, int limitMs) {
    if (process.state() == QProcess::NotRunning) {
        return false;
    }
    process.terminate();
    if (process.waitForFinished(limitMs)) {
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    process.kill();
    process.waitForFinished(limitMs);
    return false;
}
