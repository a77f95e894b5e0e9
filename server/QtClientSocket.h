#pragma once

#include <QTcpSocket>

#include "linkor/server/ClientSocket.h"

// A connection through Qt's socket: the TLS one, which encrypts and
// decrypts on its way.
class QtClientSocket : public ClientSocket {
    Q_OBJECT
  public:
    // Takes over `socket`.
    QtClientSocket(QTcpSocket* socket, QObject* parent);

    qint64 Read(char* into, qint64 most) override;
    qint64 Write(QByteArrayView bytes) override;
    // Qt's socket reads ahead into a buffer of its own, bounded by its
    // read buffer size.
    void SetReading(bool) override {}
    void CloseAfterWrites() override;
    void Abort() override;
    QString PeerAddress() const override;

  private:
    QTcpSocket* socket_;
};
