// The peer of the shared context's named pipe: the process at the other end
// by GetNamedPipeClientProcessId (or ...ServerProcessId from the client's
// end), and that process's user by the security identifier in its token.
#include <windows.h>

#include <sddl.h>

#include <QByteArray>

#include "linkor/context/ContextRendezvous.h"

namespace ContextRendezvous {

namespace {

// The user of a process's token as "S-1-5-21-...", or none.
std::optional<QString> ProcessUser(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
        return std::nullopt;
    }
    std::optional<QString> user;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size > 0 && size < 64 * 1024) {
        QByteArray buffer(static_cast<qsizetype>(size), '\0');
        wchar_t* text = nullptr;
        if (GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
            ConvertSidToStringSidW(
                reinterpret_cast<const TOKEN_USER*>(buffer.constData())->User.Sid, &text)) {
            user = QString::fromWCharArray(text);
            LocalFree(text);
        }
    }
    CloseHandle(token);
    return user;
}

}  // namespace

std::optional<qint64> PeerProcessId(qintptr socketDescriptor) {
    const auto pipe = reinterpret_cast<HANDLE>(socketDescriptor);
    DWORD flags = 0;
    if (!GetNamedPipeInfo(pipe, &flags, nullptr, nullptr, nullptr)) {
        return std::nullopt;
    }
    ULONG processId = 0;
    const BOOL known = (flags & PIPE_SERVER_END) != 0
                           ? GetNamedPipeClientProcessId(pipe, &processId)
                           : GetNamedPipeServerProcessId(pipe, &processId);
    if (!known) {
        return std::nullopt;
    }
    return static_cast<qint64>(processId);
}

std::optional<QString> PeerUser(qintptr socketDescriptor) {
    const std::optional<qint64> processId = PeerProcessId(socketDescriptor);
    if (!processId) {
        return std::nullopt;
    }
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(*processId));
    if (process == nullptr) {
        return std::nullopt;
    }
    std::optional<QString> user = ProcessUser(process);
    CloseHandle(process);
    return user;
}

QString OwnUser() {
    return ProcessUser(GetCurrentProcess()).value_or(QString());
}

}  // namespace ContextRendezvous
