// Starting and stopping a server that a test or a benchmark runs as a
// program of its own.
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>

// The port a starting server names once it listens: its standard output is
// read until `listening` matches (its first capture is the port), the
// process ends, or `deadline` passes. 0 when no such line came.
int AwaitListeningPort(QProcess& process, const QRegularExpression& listening,
                       const QDeadlineTimer& deadline);

// Asks the process to end, and kills it when it has not ended within
// `limitMs`; true when it ended by itself with exit code 0.
bool StopProcess(QProcess& process, int limitMs);
