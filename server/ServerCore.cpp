/*
 * Supplies the limits and timings that connections share, mostly read from the store with the
 * constants below as fallbacks. Sign-on hashing is ordered by each address's failure count, which
 * the constructor wires from the lockout to the gate.
 */
#include "linkor/server/ServerCore.h"

#include <QDateTime>

#include "linkor/server/Store.h"
#include "linkor/server/ThreadContext.h"

namespace {
constexpr int MsPerUnit = 450;
constexpr int DefaultUnits = 200;
constexpr int DefaultMaxConnections = 1000;
constexpr int DefaultPeerTimeoutMs = 10000;
}  // namespace

ServerCore::ServerCore(Store& store) : store_(store) {
    // Sign-ons from addresses that have not been failing go first.
    hashing_.SetStanding(
        [this](const QString& address) { return lockout_.Failures(address, Now()); });
}

Store& ServerCore::GetStore() {
    Store* own = ThreadContext::CurrentStore();
    return own != nullptr ? *own : store_;
}

int ServerCore::KeepAliveUnits() const {
    return qBound(1, store_.IntSetting(QStringLiteral("keepalive_units"), DefaultUnits), 100000);
}

int ServerCore::IdleTimeoutMs() const {
    // Zero or less means no override. With the default 200 units this gives 2 x 200 x 450 = 180000
    // ms; the cap of 100000 units keeps the product within an int.
    return idleTimeoutMs_ > 0 ? idleTimeoutMs_ : 2 * KeepAliveUnits() * MsPerUnit;
}

int ServerCore::MaxConnections() const {
    return store_.IntSetting(QStringLiteral("max_connections"), DefaultMaxConnections);
}

int ServerCore::PeerTimeoutMs() const {
    return store_.IntSetting(QStringLiteral("peer_timeout_ms"), DefaultPeerTimeoutMs);
}

qint64 ServerCore::Now() {
    return QDateTime::currentSecsSinceEpoch();
}
