#pragma once

#include <QString>
#include <QtGlobal>

class Store;

// What every connection of one server shares: the store and the settings
// that the command line may override.
class ServerCore {
  public:
    explicit ServerCore(Store& store) : store_(store) {}

    Store& GetStore() { return store_; }

    // The keep-alive units announced by "ZQR GET LINKOR INFO" (n x 450 ms).
    int KeepAliveUnits() const;
    // How long a connection may stay silent: twice the announced interval,
    // unless the command line set it.
    int IdleTimeoutMs() const;
    void SetIdleTimeoutMs(int ms) { idleTimeoutMs_ = ms; }

    int MaxConnections() const;
    int PeerTimeoutMs() const;

    static qint64 Now();

  private:
    Store& store_;
    int idleTimeoutMs_ = 0;
};
