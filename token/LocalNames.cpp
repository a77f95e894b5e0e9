/*
 * Asks the system for the computer's full DNS name and Qt for the program's file name. Both give
 * an empty string when there is nothing to return.
 */
#include "linkor/token/LocalNames.h"

#include <QCoreApplication>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#include <climits>
#endif

QString GetLocalComputerName() {
#ifdef _WIN32
    wchar_t buffer[260];
    DWORD size = 260;
    if (!GetComputerNameExW(ComputerNameDnsFullyQualified, buffer, &size) || size == 0) {
        return QString();
    }
    return QString::fromWCharArray(buffer, static_cast<qsizetype>(size));
#else
    char host[HOST_NAME_MAX + 1] = {};
    // One byte less than the buffer holds, so its zero fill ends the name even if gethostname
    // fills the rest.
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') {
        return QString();
    }
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    // The plain host name stands when the lookup fails or gives no canonical name.
    QString name = QString::fromLocal8Bit(host);
    if (getaddrinfo(host, nullptr, &hints, &found) == 0) {
        if (found != nullptr && found->ai_canonname != nullptr && found->ai_canonname[0] != 0) {
            name = QString::fromLocal8Bit(found->ai_canonname);
        }
        freeaddrinfo(found);
    }
    return name;
#endif
}

QString ProgramFileName() {
    // applicationFilePath needs an application object to work from.
    if (QCoreApplication::instance() == nullptr) {
        return QString();
    }
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}
