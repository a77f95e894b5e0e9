/*
 * Finds the computer's full DNS name and the program's file name. Outside Windows the canonical
 * name comes from getaddrinfo, which can block for long, so it runs on a detached thread that owns
 * a share of its result and may outlive whoever asked. GetLocalComputerName waits for that thread
 * up to a limit; LocalComputerNameLookUp has it post the answer to the event loop instead. Both
 * fall back to the plain host name when no canonical name is found.
 */
#include "linkor/token/LocalNames.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>
#include <mutex>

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

QString CanonicalNameOf(const QByteArray& host) {
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    QString name;
    // The list is freed only after success, since a failed call hands over none. The canonical
    // name is carried by the first entry alone.
    if (getaddrinfo(host.constData(), nullptr, &hints, &found) == 0) {
        if (found != nullptr && found->ai_canonname != nullptr && found->ai_canonname[0] != 0) {
            name = QString::fromLocal8Bit(found->ai_canonname);
        }
        freeaddrinfo(found);
    }
    return name;
}

void LookUpCanonicalName(const QByteArray& host, const std::shared_ptr<CanonicalName>& result) {
    result->name = CanonicalNameOf(host);
    result->done.store(true, std::memory_order_release);
}

// The host name, or empty when the computer has none.
QByteArray SystemHostName() {
    // Zeroed and one byte longer than the size passed on, so the name stays terminated even if it
    // is cut short.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') {
        return QByteArray();
    }
    return QByteArray(host);
}

}  // namespace
#endif

// What the look-up's thread shares with the look-up, which may end first:
// the thread tells the receiver under the lock, and the look-up takes the
// receiver away under it before the receiver goes.
struct LocalComputerNameLookUp::Shared {
    std::mutex lock;
    QObject* receiver = nullptr;
    LocalComputerNameLookUp* lookUp = nullptr;
};

LocalComputerNameLookUp::LocalComputerNameLookUp(Found found)
    : found_(std::move(found)), shared_(std::make_shared<Shared>()) {}

LocalComputerNameLookUp::~LocalComputerNameLookUp() {
    // Waits for a thread that is just posting its answer. After this the thread finds no receiver,
    // and an answer already queued is dropped when receiver_ is destroyed.
    const std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->receiver = nullptr;
    shared_->lookUp = nullptr;
}

void LocalComputerNameLookUp::Start() {
#ifdef _WIN32
    const QString name = GetLocalComputerName(std::chrono::milliseconds(0));
    // The name is already known here, but it still goes through the event loop so that `found` is
    // not called from within Start.
    QTimer::singleShot(0, &receiver_, [this, name] { Ended(name); });
#else
    const QByteArray host = SystemHostName();
    hostName_ = QString::fromLocal8Bit(host);
    if (host.isEmpty()) {
        QTimer::singleShot(0, &receiver_, [this] { Ended(QString()); });
        return;
    }
    {
        // Set before the thread starts: a quick look-up would otherwise find no receiver and its
        // answer would be lost.
        const std::lock_guard<std::mutex> guard(shared_->lock);
        shared_->receiver = &receiver_;
        shared_->lookUp = this;
    }
    try {
        // The thread captures copies of the host and the shared state but not `this`, which may be
        // gone before getaddrinfo returns.
        std::thread([host, shared = shared_] {
            const QString name = CanonicalNameOf(host);
            const std::lock_guard<std::mutex> guard(shared->lock);
            if (shared->receiver != nullptr) {
                // Queued, so Ended runs in the receiver's thread and not in this one.
                QMetaObject::invokeMethod(
                    shared->receiver, [lookUp = shared->lookUp, name] { lookUp->Ended(name); },
                    Qt::QueuedConnection);
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread could be started, so the host name itself becomes the answer.
        QTimer::singleShot(0, &receiver_, [this] { Ended(hostName_); });
    }
#endif
}

void LocalComputerNameLookUp::Ended(const QString& name) {
    // Emptied before the call, so `found` is heard once at most.
    const Found found = std::exchange(found_, {});
    if (found) {
        found(name.isEmpty() ? hostName_ : name);
    }
}

QString GetLocalComputerName(std::chrono::milliseconds limit) {
#ifdef _WIN32
    Q_UNUSED(limit);
    wchar_t buffer[260];
    DWORD size = 260;
    // On success `size` is the length without the terminator, which is what the conversion below
    // needs.
    if (!GetComputerNameExW(ComputerNameDnsFullyQualified, buffer, &size) || size == 0) {
        return QString();
    }
    return QString::fromWCharArray(buffer, static_cast<qsizetype>(size));
#else
    const QByteArray hostName = SystemHostName();
    if (hostName.isEmpty()) {
        return QString();
    }
    auto result = std::make_shared<CanonicalName>();
    try {
        std::thread(LookUpCanonicalName, hostName, result).detach();
    } catch (const std::system_error&) {
        return QString::fromLocal8Bit(hostName);
    }
    const bool answered =
        WaitKeepingEvents([&result] { return result->done.load(std::memory_order_acquire); }, limit,
                          std::chrono::milliseconds(5));
    // The order of the test matters: after a timeout the thread may still be writing the name, so
    // it is read only when `answered` is true.
    return answered && !result->name.isEmpty() ? result->name : QString::fromLocal8Bit(hostName);
#endif
}

QString ProgramFileName() {
    // The file path is known only once an application object exists.
    if (QCoreApplication::instance() == nullptr) {
        return QString();
    }
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}
