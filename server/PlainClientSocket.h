#pragma once

#include <QByteArray>
#include <QSocketNotifier>

#include "linkor/server/ClientSocket.h"

class ReplyFlush;

// A connection in clear, on its descriptor: each readable turn is read with
// one receive (a short one means the socket is empty until the notifier
// fires again). Replies wait for the worker's flush before it waits again,
// then go with one send; what the kernel does not take waits for the write
// notifier.
class PlainClientSocket : public ClientSocket {
    Q_OBJECT
  public:
    // Takes over the connected, non-blocking descriptor.
    PlainClientSocket(int descriptor, ReplyFlush& flush, QObject* parent);
    ~PlainClientSocket() override;

    qint64 Read(char* into, qint64 most) override;
    qint64 Write(QByteArrayView bytes) override;
    void SetReading(bool reading) override;
    void CloseAfterWrites() override;
    void Abort() override;
    QString PeerAddress() const override;

    // Sends what is held (ReplyFlush calls it).
    void Flush();

  private:
    void OnReadable();

    int descriptor_;
    ReplyFlush& flush_;
    QSocketNotifier readNotifier_;
    QSocketNotifier writeNotifier_;
    QByteArray held_;
    qsizetype heldStart_ = 0;  // the first byte of held_ not yet sent
    bool empty_ = false;       // nothing to receive until the notifier fires
    bool queued_ = false;      // waits for the worker's flush
    bool closing_ = false;
};
