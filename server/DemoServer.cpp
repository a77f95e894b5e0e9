/*
 * Keeps the books of a multi-threaded server: which connections exist, which count against the
 * limits, and which worker serves each. Listen starts the workers and then the listener; each
 * accepted descriptor comes to OnAccepted, which counts it, picks a worker and posts the
 * descriptor there. When the worker reports the connection closed, OnClosed takes it out of the
 * books again. The books change only on this object's thread, so they need no lock; the workers
 * are reached through calls posted to their event loops.
 */
#include "linkor/server/DemoServer.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QHostAddress>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

#include "linkor/server/Listener.h"
#include "linkor/server/ServerCore.h"
#include "linkor/server/Store.h"
#include "linkor/server/Worker.h"

namespace {
constexpr int MaxBacklog = 1024;
constexpr int MaxThreads = 256;
// Each worker takes a few descriptors of its own (its event loop, its
// database files); by default they take a small part of what the process may
// open, so a low limit leaves room for the clients.
constexpr rlim_t DescriptorsPerDefaultWorker = 64;

// With 16 CPUs and a limit of 256 descriptors this gives 256 / 64 = 4 workers; with a limit of 32
// the division gives 0, which the final bound raises to 1.
int DefaultThreadCount() {
    int count = QThread::idealThreadCount();
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        // The smaller value is picked before the cast, so a huge descriptor limit cannot overflow
        // the int.
        count = static_cast<int>(
            qMin<rlim_t>(static_cast<rlim_t>(count), files.rlim_cur / DescriptorsPerDefaultWorker));
    }
    return qBound(1, count, MaxThreads);
}
}  // namespace

DemoServer::DemoServer(ServerCore& core, int threads, QObject* parent)
    : QObject(parent),
      core_(core),
      threadCount_(threads > 0 ? qMin(threads, MaxThreads) : DefaultThreadCount()),
      listener_(std::make_unique<Listener>()) {
    connect(listener_.get(), &Listener::Accepted, this, &DemoServer::OnAccepted);
}

DemoServer::~DemoServer() {
    // The listener goes first, so that no connection is accepted while the workers stop.
    listener_.reset();
    StopWorkers();
}

// StartWorkers passes this to each worker's constructor, so a configuration set later would not
// reach workers already made.
void DemoServer::UseTls(const QSslConfiguration& configuration) {
    tls_ = configuration;
}

bool DemoServer::Listen(const HostPort& address, QString& error) {
    QHostAddress host;
    // The one host name understood, taken as the IPv4 loopback address; other names are refused,
    // not looked up.
    if (address.host == QLatin1String("localhost")) {
        host = QHostAddress(QHostAddress::LocalHost);
    } else if (!host.setAddress(address.host)) {
        error = QStringLiteral("\"%1\" is not an IPv4 or IPv6 address.").arg(address.host);
        return false;
    }
    // Workers come before the listener: OnAccepted picks from threads_ and needs at least one
    // there.
    if (!StartWorkers(error)) {
        return false;
    }
    // Many clients may connect at the same moment.
    const int backlog = qMin(core_.MaxConnections(), MaxBacklog);
    QString reason;
    if (!listener_->Listen(host, static_cast<quint16>(address.port), backlog, reason)) {
        error = QStringLiteral("Cannot listen on %1:%2: %3")
                    .arg(address.host)
                    .arg(address.port)
                    .arg(reason);
        return false;
    }
    return true;
}

QString DemoServer::ListeningAddress() const {
    const QHostAddress host = listener_->Address();
    const QString text = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(host.toString())
                             : host.toString();
    return QStringLiteral("%1:%2").arg(text).arg(listener_->Port());
}

bool DemoServer::StartWorkers(QString& error) {
    const QString database = core_.GetStore().Path();
    for (int i = 0; i < threadCount_; ++i) {
        // This reference is good only until the next emplace_back may move the vector's elements,
        // so nothing that outlives the iteration may hold it.
        Thread& thread = threads_.emplace_back();
        thread.thread = std::make_unique<QThread>();
        thread.thread->setObjectName(QStringLiteral("worker %1").arg(i + 1));
        thread.worker = new Worker(core_, tls_);
        thread.worker->moveToThread(thread.thread.get());
        connect(thread.thread.get(), &QThread::finished, thread.worker, &QObject::deleteLater);
        connect(thread.worker, &Worker::Closed, this, &DemoServer::OnClosed);
        thread.thread->start();
        bool opened = false;
        QString reason;
        Worker* worker = thread.worker;
        // Begin runs on the worker's own thread, so the thread must have been started. The call
        // blocks until it is done, which is what allows the lambda to refer to locals here.
        QMetaObject::invokeMethod(
            worker,
            [worker, &database, &opened, &reason] { opened = worker->Begin(database, reason); },
            Qt::BlockingQueuedConnection);
        if (!opened) {
            error = QStringLiteral("A worker cannot open the database: %1").arg(reason);
            return false;
        }
    }
    return true;
}

void DemoServer::StopWorkers() {
    // Hashing still running holds places in the gate; it ends before the
    // threads that would be told of it.
    core_.Hashing().Stop();
    // All threads are told to quit before any is waited for, so they wind down side by side.
    for (Thread& thread : threads_) {
        thread.thread->quit();
    }
    for (Thread& thread : threads_) {
        thread.thread->wait();
    }
    threads_.clear();
    QThreadPool::globalInstance()->waitForDone();
}

void DemoServer::OnAccepted(qintptr descriptor, const QString& address) {
    int& fromAddress = perAddress_[address];
    // Past twice its share an address is not even answered, so refused
    // connections cannot pile up either.
    if (fromAddress >= 2 * core_.MaxConnectionsPerAddress()) {
        ::close(static_cast<int>(descriptor));
        return;
    }
    ++fromAddress;
    // MakeRoom evicts a connection as it answers, so it must stay last: it runs only when the
    // address is within its share and the server is full.
    const bool admitted = fromAddress <= core_.MaxConnectionsPerAddress() &&
                          (connections_ < core_.MaxConnections() || MakeRoom(address));
    const auto least = std::min_element(
        threads_.begin(), threads_.end(),
        [](const Thread& a, const Thread& b) { return a.connections < b.connections; });
    ++least->connections;
    const quint64 id = ++nextId_;
    auto activity = std::make_shared<ConnectionActivity>();
    // Entered before Adopt is posted, so that OnClosed finds the id. An eviction goes to the same
    // worker's queue later and thus arrives after Adopt.
    admissions_.insert(
        id, {address, false, static_cast<std::size_t>(least - threads_.begin()), activity});
    if (admitted) {
        Admit(id, address);
    }
    Worker* worker = least->worker;
    QMetaObject::invokeMethod(
        worker,
        [worker, descriptor, admitted, id, activity] {
            worker->Adopt(descriptor, !admitted, id, activity);
        },
        Qt::QueuedConnection);
}

void DemoServer::Admit(quint64 id, const QString& address) {
    admissions_[id].admitted = true;
    admittedByAddress_[address].insert(id);
    ++connections_;
}

// An evicted connection comes here twice, from MakeRoom and later from OnClosed; the flag keeps it
// from being subtracted twice. Empty sets are dropped, so MakeRoom compares only addresses that
// hold something.
void DemoServer::Unadmit(quint64 id, Admission& admission) {
    if (!admission.admitted) {
        return;
    }
    admission.admitted = false;
    --connections_;
    const auto it = admittedByAddress_.find(admission.address);
    if (it != admittedByAddress_.end()) {
        it->remove(id);
        if (it->isEmpty()) {
            admittedByAddress_.erase(it);
        }
    }
}

// If the newcomer's address holds 2, it would then hold 3: an address with 4 gives one up, one
// with 3 does not. The newcomer's own address can never be the one to lose, as it always holds one
// fewer than this count.
bool DemoServer::MakeRoom(const QString& address) {
    const qsizetype newcomers = admittedByAddress_.value(address).size() + 1;
    auto heaviest = admittedByAddress_.end();
    for (auto it = admittedByAddress_.begin(); it != admittedByAddress_.end(); ++it) {
        if (heaviest == admittedByAddress_.end() || it->size() > heaviest->size()) {
            heaviest = it;
        }
    }
    if (heaviest == admittedByAddress_.end() || heaviest->size() <= newcomers) {
        return false;
    }
    // Zero means none chosen yet; ids start at 1.
    quint64 victim = 0;
    std::int64_t idleSince = 0;
    for (const quint64 id : std::as_const(*heaviest)) {
        const std::int64_t last = admissions_.value(id).activity->Last();
        if (victim == 0 || last < idleSince) {
            victim = id;
            idleSince = last;
        }
    }
    Admission& admission = admissions_[victim];
    Worker* worker = threads_[admission.worker].worker;
    // The place is free at once, though the connection closes later on its worker; until OnClosed
    // it still counts for its address and its worker. This may erase the set `heaviest` points to,
    // so that iterator must not be used afterwards.
    Unadmit(victim, admission);
    QMetaObject::invokeMethod(
        worker, [worker, victim] { worker->Evict(victim); }, Qt::QueuedConnection);
    return true;
}

void DemoServer::OnClosed(quint64 id) {
    const auto found = admissions_.find(id);
    if (found == admissions_.end()) {
        return;
    }
    Unadmit(id, found.value());
    // Copied because the address and worker index are still needed once the entry is erased.
    const Admission admission = found.value();
    admissions_.erase(found);
    --threads_[admission.worker].connections;
    const auto it = perAddress_.find(admission.address);
    if (it != perAddress_.end() && --*it <= 0) {
        perAddress_.erase(it);
    }
}
