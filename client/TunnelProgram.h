#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QProcess;

// The record of the tunnel programs: the SSH clients started for tunnels,
// each belonging to the connection it carries. A tunnel is started for the
// connect in progress (there is one at a time) and then bound to the socket
// that connect opened; the components sharing that socket share it, and it
// ends with the connection, never with another component's connect.
namespace TunnelProgram {

// Starts the program with its output and error output merged and kept, and
// records it as the tunnel of the connect in progress, ending the one a
// connect left unbound before. A secret that is not empty is readable by the
// program, and by no other, on file descriptor 3 (a pipe that holds it and
// then ends). With `hidden` the program opens no console window (Windows;
// elsewhere it has none to hide). Returns false, with the reason in error,
// when the program could not be started; nothing is recorded then.
bool Start(const QString& program, const QStringList& arguments, QByteArray secret, bool hidden,
           QString& error);

// The tunnel of the connect in progress now carries the connection on
// `socket`.
void BindTo(int socket);

// Whether any tunnel is recorded; whether the connection on `socket` has one.
bool Recorded();
bool Recorded(int socket);
// The tunnel started last that is still recorded, or none.
QProcess* Process();

// Ends the tunnel of the connect in progress, the one of the connection on
// `socket`, or every recorded one; each leaves the record.
void TerminateUnbound();
void Terminate(int socket);
void Terminate();

}  // namespace TunnelProgram
