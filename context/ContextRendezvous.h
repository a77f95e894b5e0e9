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

// The user id of the process at the other end of a connected local socket,
// or none when the system cannot tell.
std::optional<unsigned> PeerUserId(qintptr socketDescriptor);
// The process id at the other end, or none when the system cannot tell.
std::optional<qint64> PeerProcessId(qintptr socketDescriptor);
unsigned OwnUserId();

}  // namespace ContextRendezvous
