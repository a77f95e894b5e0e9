#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QProcess;

// The process-wide record of the tunnel program: the SSH client started for
// the last tunnel. Starting another replaces the record; the one before keeps
// running, unrecorded, until it ends or the program does.
namespace TunnelProgram {

// Starts the program with its output and error output merged and kept, and
// records it. A secret that is not empty is readable by the program, and by no
// other, on file descriptor 3 (a pipe that holds it and then ends). With
// `hidden` the program opens no console window (Windows; elsewhere it has
// none to hide). Returns false, with the reason in error, when the program
// could not be started; the record is empty then.
bool Start(const QString& program, const QStringList& arguments, QByteArray secret, bool hidden,
           QString& error);

bool Recorded();
// The recorded program, or none.
QProcess* Process();

// Ends the recorded program and empties the record.
void Terminate();

}  // namespace TunnelProgram
