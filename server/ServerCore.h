#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QtGlobal>
#include <atomic>

#include "linkor/server/AddressLockout.h"
#include "linkor/server/HashGate.h"

class Store;

// What every connection of one server shares, on whichever thread it runs:
// the store, the settings that the command line may override (set before
// the server starts, read-only after), and the bounds kept across all
// connections.
class ServerCore {
  public:
    explicit ServerCore(Store& store);

    // The store of the calling thread: a worker's own connection to the
    // database, or the one the server started with.
    Store& GetStore();

    // The keep-alive units announced by "ZQR GET LINKOR INFO" (n x 450 ms).
    int KeepAliveUnits() const;
    // How long a connection may stay silent: twice the announced interval,
    // unless the command line set it.
    int IdleTimeoutMs() const;
    void SetIdleTimeoutMs(int ms) { idleTimeoutMs_ = ms; }

    // How long a new connection has to send TCPConnect.
    int HandshakeTimeoutMs() const { return handshakeTimeoutMs_; }
    void SetHandshakeTimeoutMs(int ms) { handshakeTimeoutMs_ = ms; }
    // How long a started request may take to arrive, before the allowance
    // for its size.
    int RequestTimeoutMs() const { return requestTimeoutMs_; }
    void SetRequestTimeoutMs(int ms) { requestTimeoutMs_ = ms; }
    // The key shared with the trusted token service; empty: trust none.
    const QByteArray& TokenServiceKey() const { return tokenServiceKey_; }
    void SetTokenServiceKey(const QByteArray& key) { tokenServiceKey_ = key; }

    int MaxConnections() const;
    int MaxConnectionsPerAddress() const { return maxConnectionsPerAddress_; }
    void SetMaxConnectionsPerAddress(int count) { maxConnectionsPerAddress_ = count; }
    int PeerTimeoutMs() const;
    // With CAs set, the authenticating server is asked over TLS and must show
    // a certificate of one of them for its name.
    const QList<QSslCertificate>& PeerTlsAuthorities() const { return peerTlsAuthorities_; }
    void SetPeerTlsAuthorities(const QList<QSslCertificate>& cas) { peerTlsAuthorities_ = cas; }

    // Replies written but not yet taken by their clients, over all
    // connections, less the first that each holds (which mostly goes within
    // the turn). Past the limit, only connections that hold no more than
    // that read on.
    qint64 HeldReplyBytes() const { return heldReplyBytes_.load(std::memory_order_relaxed); }
    qint64 HeldRepliesLimit() const { return heldRepliesLimit_; }
    void SetHeldRepliesLimit(qint64 bytes) { heldRepliesLimit_ = bytes; }
    void AddHeldReplyBytes(qint64 delta) {
        heldReplyBytes_.fetch_add(delta, std::memory_order_relaxed);
    }

    HashGate& Hashing() { return hashing_; }
    AddressLockout& Lockout() { return lockout_; }

    static qint64 Now();

  private:
    Store& store_;
    int idleTimeoutMs_ = 0;
    int handshakeTimeoutMs_ = 5000;
    int requestTimeoutMs_ = 10000;
    int maxConnectionsPerAddress_ = 64;
    std::atomic<qint64> heldReplyBytes_ = 0;
    qint64 heldRepliesLimit_ = qint64(64) * 1024 * 1024;
    HashGate hashing_;
    AddressLockout lockout_;
    QByteArray tokenServiceKey_;
    QList<QSslCertificate> peerTlsAuthorities_;
};
