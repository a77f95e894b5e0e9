#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>

// The byte stream of one client as its connection uses it: plain on the
// descriptor itself, or over TLS on the same descriptor.
class ClientSocket : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Up to `most` of the bytes that have arrived: 0 when none are there
    // now, -1 when the client has gone or the socket failed.
    virtual qint64 Read(char* into, qint64 most) = 0;
    // Sends `bytes` or holds what the socket does not take now; returns how
    // many it holds of them. Written() tells as held bytes go.
    virtual qint64 Write(QByteArrayView bytes) = 0;
    // Whether the connection takes more bytes now: when not, they wait in
    // the kernel.
    virtual void SetReading(bool reading) = 0;
    // Closes once the held bytes have gone; Gone() follows.
    virtual void CloseAfterWrites() = 0;
    // Closes at once, dropping what is held; nothing is signalled after.
    virtual void Abort() = 0;
    virtual QString PeerAddress() const = 0;

  signals:
    void Readable();
    void Written(qint64 bytes);
    void Gone();
};
