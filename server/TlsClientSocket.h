#pragma once

#include <openssl/ssl.h>

#include <QByteArray>
#include <QSocketNotifier>
#include <memory>

#include "linkor/server/ClientSocket.h"

// A connection over TLS on its own descriptor, without Qt's buffers: the
// server's handshake moves on as the socket notifiers fire; then each
// readable turn is read until the channel holds nothing more, and each reply
// goes out with one write, what the kernel does not take waiting for the
// write notifier.
class TlsClientSocket : public ClientSocket {
    Q_OBJECT
  public:
    // Takes over the connected, non-blocking descriptor and begins the
    // handshake; Encrypted() or HandshakeFailed() tells how it ends.
    TlsClientSocket(int descriptor, SSL_CTX* context, QObject* parent);
    ~TlsClientSocket() override;

    qint64 Read(char* into, qint64 most) override;
    qint64 Write(QByteArrayView bytes) override;
    void SetReading(bool reading) override;
    void CloseAfterWrites() override;
    void Abort() override;
    QString PeerAddress() const override;

  signals:
    void Encrypted();
    void HandshakeFailed();

  private:
    enum class Stage { Handshake, Open, Closed };

    void OnReadable();
    void OnWritable();
    void Handshake();
    void Flush();
    // The channel may hold decrypted bytes the notifier cannot see.
    void ReadableWhenHeld();

    int descriptor_;
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl_;
    QSocketNotifier readNotifier_;
    QSocketNotifier writeNotifier_;
    QByteArray held_;
    qsizetype heldStart_ = 0;  // the first byte of held_ not yet sent
    Stage stage_ = Stage::Handshake;
    bool empty_ = false;   // nothing to read until the notifier fires
    bool reading_ = true;  // whether the connection takes bytes now
    bool readWantsWrite_ = false;
    bool closing_ = false;
};
