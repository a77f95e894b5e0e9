#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <optional>

// A plain client of the wire protocol for tests that must send what a real
// client never would (fragments, garbage, half requests) and read the raw
// reply. Every wait is bounded by `limitMs`.
class WireTestClient {
  public:
    struct RawReply {
        QString security;
        QString application;
        QString data;
        QStringList Lines() const { return data.split(QStringLiteral("\r\n")); }
    };

    explicit WireTestClient(int limitMs = 10000) : limitMs_(limitMs) {}

    // `from`: the loopback address to connect from (another client address
    // than 127.0.0.1), or empty.
    bool Connect(const QString& host, int port, const QString& from = QString());
    // Connects and sends the TCPConnect handshake; true when it was accepted.
    bool ConnectAndHandshake(const QString& host, int port, const QString& from = QString());
    // The handshake on a connected socket: the reply's data, empty when none came.
    QString Handshake();

    bool Send(const QByteArray& bytes);
    std::optional<RawReply> ReadReply();
    // Sends a call with literal parameters and reads its reply.
    std::optional<RawReply> Call(const QString& procedure, const QStringList& literals = {},
                                 const QString& version = QStringLiteral("0"));

    // True once the server has closed the connection (within the limit).
    bool WaitClosed();
    void Abort() { socket_.abort(); }
    QTcpSocket& Socket() { return socket_; }

    static QByteArray CallMessage(const QString& procedure, const QStringList& literals,
                                  const QString& version = QStringLiteral("0"));

  private:
    int limitMs_;
    QTcpSocket socket_;
};
