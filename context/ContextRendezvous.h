#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// Where the programs of one desktop session meet their context manager: a
// local socket in the user's private runtime directory (XDG_RUNTIME_DIR, which
// must belong to the user and be closed to others), and a lock beside it
// under which a manager checks for another one and starts listening.
namespace ContextRendezvous {

// The socket's path, or empty when there is no private runtime directory.
QString SocketPath();
QString LockPath();
// Why SocketPath() is empty, for the user.
QString NoRuntimeDirectoryReason();

// The user of the process at the other end of a connected local socket (its
// user id; on Windows, where the socket is a named pipe, the security
// identifier of that process's user), or none when the system cannot tell.
std::optional<QString> PeerUser(qintptr socketDescriptor);
// This process's user, in the same form.
QString OwnUser();
// The process id at the other end, or none when the system cannot tell.
std::optional<qint64> PeerProcessId(qintptr socketDescriptor);

}  // namespace ContextRendezvous
