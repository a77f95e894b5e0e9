#pragma once

#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <memory>

// The listening socket and its accept loop. Each accepted descriptor is
// handed on with the client's address. When the process runs out of
// descriptors (or the kernel of memory) the listener rests a moment
// instead of spinning on the connection it cannot take; the client waits
// in the backlog meanwhile.
class Listener : public QObject {
    Q_OBJECT
  public:
    explicit Listener(QObject* parent = nullptr);
    ~Listener() override;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool Listen(const QHostAddress& host, quint16 port, int backlog, QString& error);
    QHostAddress Address() const { return address_; }
    quint16 Port() const { return port_; }

  signals:
    // The new connection's descriptor: whoever takes it owns it.
    void Accepted(qintptr descriptor, const QString& peerAddress);

  private:
    void AcceptPending();
    void Rest();

    int descriptor_ = -1;
    QHostAddress address_;
    quint16 port_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer resume_;
};
