#pragma once

#include <QByteArray>

#include "linkor/server/ClientSocket.h"

class DescriptorWatch;
class ReplyFlush;

// A connection in clear, on its descriptor: each readable turn is read with
// one receive (a short one means the socket is empty until the worker's
// watch reports it again). Replies wait for the worker's flush before it
// waits again, then go with one send; what the kernel does not take waits
// until the watch reports the socket writable. One that the watch cannot
// take is closed, as its client would otherwise wait for ever.
class PlainClientSocket : public ClientSocket {
    Q_OBJECT
  public:
    // Takes over the connected, non-blocking descriptor.
    PlainClientSocket(int descriptor, ReplyFlush& flush, DescriptorWatch& watch, QObject* parent);
    ~PlainClientSocket() override;

    qint64 Read(char* into, qint64 most) override;
    qint64 Write(QByteArrayView bytes) override;
    void SetReading(bool reading) override;
    void CloseAfterWrites() override;
    void Abort() override;
    QString PeerAddress() const override;

    // Sends what is held (ReplyFlush calls it).
    void Flush();
    // The watch found the descriptor readable or writable (or hung up).
    void OnReady(bool readable, bool writable);

  private:
    void OnReadable();
    void SetWatched(bool reading, bool writing);
    void CloseUnwatchable(int error);

    int descriptor_;
    ReplyFlush& flush_;
    DescriptorWatch& watch_;
    bool reading_ = false;
    bool writing_ = false;
    QByteArray held_;
    qsizetype heldStart_ = 0;  // the first byte of held_ not yet sent
    bool empty_ = false;       // nothing to receive until the notifier fires
    bool queued_ = false;      // waits for the worker's flush
    bool closing_ = false;
};
