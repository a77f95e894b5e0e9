#include "linkor/token/LocalNames.h"

#include <QCoreApplication>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <climits>
#include <memory>
#include <system_error>
#include <thread>
#endif

#include "linkor/base/EventfulWait.h"

#ifndef _WIN32
namespace {

// The look-up's answer, shared with the thread that makes it: the thread may
// outlive the wait. The name is written before `done` is released and read only
// after `done` is seen, so the flag alone orders the two threads.
struct CanonicalName {
    std::atomic<bool> done = false;
    QString name;
};

void LookUpCanonicalName(const QByteArray& host, const std::shared_ptr<CanonicalName>& result) {
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    QString name;
    if (getaddrinfo(host.constData(), nullptr, &hints, &found) == 0) {
        if (found != nullptr && found->ai_canonname != nullptr && found->ai_canonname[0] != 0) {
            name = QString::fromLocal8Bit(found->ai_canonname);
        }
        freeaddrinfo(found);
    }
    result->name = name;
    result->done.store(true, std::memory_order_release);
}

}  // namespace
#endif

QString GetLocalComputerName(std::chrono::milliseconds limit) {
#ifdef _WIN32
    Q_UNUSED(limit);
    wchar_t buffer[260];
    DWORD size = 260;
    if (!GetComputerNameExW(ComputerNameDnsFullyQualified, buffer, &size) || size == 0) {
        return QString();
    }
    return QString::fromWCharArray(buffer, static_cast<qsizetype>(size));
#else
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') {
        return QString();
    }
    const QByteArray hostName(host);
    auto result = std::make_shared<CanonicalName>();
    try {
        std::thread(LookUpCanonicalName, hostName, result).detach();
    } catch (const std::system_error&) {
        return QString::fromLocal8Bit(hostName);
    }
    const bool answered =
        WaitKeepingEvents([&result] { return result->done.load(std::memory_order_acquire); }, limit,
                          std::chrono::milliseconds(5));
    return answered && !result->name.isEmpty() ? result->name : QString::fromLocal8Bit(hostName);
#endif
}

QString ProgramFileName() {
    if (QCoreApplication::instance() == nullptr) {
        return QString();
    }
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}
