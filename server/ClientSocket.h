#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>

// The byte stream of one client as its connection uses it: plain on the
// descriptor itself, or over TLS on the same descriptor.
class ClientSocket : public QObject {
    Q_OBJECT
  public:
    // Who hears what happens on the socket: the connection it serves. Told
    // by direct calls rather than signals, as readiness and sends come with
    // every request and a signal costs more than the rest of the call.
    class Listener {
      public:
        virtual void SocketReadable() = 0;
        // Held bytes went.
        virtual void SocketWritten(qint64 bytes) = 0;
        // The client has gone or the socket failed.
        virtual void SocketGone() = 0;

      protected:
        ~Listener() = default;
    };

    using QObject::QObject;

    // Null: nobody is told.
    void SetListener(Listener* listener) { listener_ = listener; }

    // Up to `most` of the bytes that have arrived: 0 when none are there
    // now, -1 when the client has gone or the socket failed.
    virtual qint64 Read(char* into, qint64 most) = 0;
    // Sends `bytes` or holds what the socket does not take now; returns how
    // many it holds of them. The listener is told as held bytes go.
    virtual qint64 Write(QByteArrayView bytes) = 0;
    // Whether the connection takes more bytes now: when not, they wait in
    // the kernel.
    virtual void SetReading(bool reading) = 0;
    // Closes once the held bytes have gone; the listener hears it is gone.
    virtual void CloseAfterWrites() = 0;
    // Closes at once, dropping what is held; nobody is told anything after.
    virtual void Abort() = 0;
    virtual QString PeerAddress() const = 0;

  protected:
    void TellReadable() {
        if (listener_ != nullptr) {
            listener_->SocketReadable();
        }
    }
    void TellWritten(qint64 bytes) {
        if (listener_ != nullptr) {
            listener_->SocketWritten(bytes);
        }
    }
    void TellGone() {
        if (listener_ != nullptr) {
            listener_->SocketGone();
        }
    }

  private:
    Listener* listener_ = nullptr;
};
