#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSslConfiguration>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "linkor/server/ConnectionActivity.h"
#include "linkor/server/HostPort.h"

class Listener;
class QThread;
class ServerCore;
class Worker;

// The listener and the workers: connections are accepted on this thread
// and served on worker threads, each new one by the worker serving the
// fewest. Each client address may hold only a share of the connections.
// When the server is full, a newcomer takes the place of the connection
// that has done nothing longest among those of the address holding the
// most, when that address holds more than the newcomer's would: so clients
// that keep idle connections open (and reopen them as they close) cannot
// keep out a client from another address.
class DemoServer : public QObject {
    Q_OBJECT
  public:
    // `threads`: how many workers serve connections; 0 picks one per CPU.
    explicit DemoServer(ServerCore& core, int threads = 0, QObject* parent = nullptr);
    ~DemoServer() override;

    // Every connection speaks TLS from its first byte; call before Listen.
    void UseTls(const QSslConfiguration& configuration);
    // Starts the workers and listens.
    bool Listen(const HostPort& address, QString& error);
    // "ADDR:PORT" as it listens, the port picked when 0 was asked for.
    QString ListeningAddress() const;
    int ConnectionCount() const { return connections_; }

  private:
    struct Admission {
        QString address;
        bool admitted = false;
        std::size_t worker = 0;
        ActivityPtr activity;
    };
    struct Thread {
        std::unique_ptr<QThread> thread;
        Worker* worker = nullptr;  // lives on `thread`, deleted as it ends
        int connections = 0;
    };

    bool StartWorkers(QString& error);
    void StopWorkers();
    void OnAccepted(qintptr descriptor, const QString& address);
    void OnClosed(quint64 id);
    // Closes an admitted connection to make room for one from `address`;
    // false when no address holds enough more than it to give one up.
    bool MakeRoom(const QString& address);
    void Admit(quint64 id, const QString& address);
    void Unadmit(quint64 id, Admission& admission);

    ServerCore& core_;
    int threadCount_;
    std::optional<QSslConfiguration> tls_;
    std::unique_ptr<Listener> listener_;
    std::vector<Thread> threads_;
    QHash<quint64, Admission> admissions_;
    quint64 nextId_ = 0;
    int connections_ = 0;             // admitted connections, the ones the limit counts
    QHash<QString, int> perAddress_;  // every connection of the address, admitted or not
    QHash<QString, QSet<quint64>> admittedByAddress_;
};
