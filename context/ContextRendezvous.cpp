#include "linkor/context/ContextRendezvous.h"

#include <QDir>
#include <QStandardPaths>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace ContextRendezvous {

namespace {

QString RuntimeDirectory() {
    // Qt checks that the directory belongs to the user and is closed to others.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

}  // namespace

QString SocketPath() {
    const QString directory = RuntimeDirectory();
    // QDir takes an empty path as the current directory, so the empty case is handled apart to
    // keep the socket from landing there.
    return directory.isEmpty() ? QString()
                               : QDir(directory).filePath(QStringLiteral("linkor-context"));
}

QString LockPath() {
    const QString directory = RuntimeDirectory();
    return directory.isEmpty() ? QString()
                               : QDir(directory).filePath(QStringLiteral("linkor-context.lock"));
}

QString NoRuntimeDirectoryReason() {
    return QStringLiteral(
        "There is no private runtime directory for the shared context: XDG_RUNTIME_DIR must name "
        "a directory that belongs to you and that only you can open.");
}

#ifndef _WIN32
std::optional<QString> PeerUser(qintptr socketDescriptor) {
#if defined(__linux__)
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                   &size) != 0 ||
        size != sizeof(credentials)) {
        return std::nullopt;
    }
    return QString::number(credentials.uid);
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (getpeereid(static_cast<int>(socketDescriptor), &uid, &gid) != 0) {
        return std::nullopt;
    }
    return QString::number(uid);
#endif
}

QString OwnUser() {
    return QString::number(geteuid());
}

std::optional<qint64> PeerProcessId(qintptr socketDescriptor) {
#if defined(__linux__)
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                   &size) != 0 ||
        size != sizeof(credentials) || credentials.pid <= 0) {
        return std::nullopt;
    }
    return static_cast<qint64>(credentials.pid);
#else
    (void)socketDescriptor;
    return std::nullopt;
#endif
}
#endif  // the named pipe's peer on Windows is in ContextRendezvousWin32.cpp

}  // namespace ContextRendezvous
