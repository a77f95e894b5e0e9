/*
 * Passes a connection's reads, writes and closing on to a QTcpSocket and turns its signals into
 * those of ClientSocket, so buffering and write progress are left to Qt.
 */
#include "linkor/server/QtClientSocket.h"

namespace {
// Once this much lies unread, Qt stops taking bytes from the system and the sender is slowed by
// TCP.
constexpr qint64 ReadAhead = 64 * 1024;
}  // namespace

QtClientSocket::QtClientSocket(QTcpSocket* socket, QObject* parent)
    : ClientSocket(parent), socket_(socket) {
    socket_->setParent(this);
    socket_->setReadBufferSize(ReadAhead);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket_, &QTcpSocket::readyRead, this, &ClientSocket::Readable);
    connect(socket_, &QTcpSocket::bytesWritten, this, &ClientSocket::Written);
    connect(socket_, &QTcpSocket::disconnected, this, &ClientSocket::Gone);
}

qint64 QtClientSocket::Read(char* into, qint64 most) {
    // The end of the stream comes as disconnected(), that is as Gone().
    const qint64 count = socket_->read(into, most);
    return count < 0 ? -1 : count;
}

qint64 QtClientSocket::Write(QByteArrayView bytes) {
    const qint64 written = socket_->write(bytes.data(), bytes.size());
    return written > 0 ? written : 0;
}

void QtClientSocket::CloseAfterWrites() {
    // Qt sends what is still buffered first; disconnected() then arrives as Gone().
    socket_->disconnectFromHost();
}

void QtClientSocket::Abort() {
    // Before abort(), which would otherwise report Gone() to the listener.
    disconnect(socket_, nullptr, this, nullptr);
    socket_->abort();
}

QString QtClientSocket::PeerAddress() const {
    return socket_->peerAddress().toString();
}
