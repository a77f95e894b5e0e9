#pragma once

#include "linkor/base/Export.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

// What a federated token request yields; all empty means no token.
struct LINKOR_EXPORT FederatedToken {
    QString Token;
    QString SECID;
    QString ADUPN;
    QString LogonName;
};

// Where the sign-on's token road gets its token. A program may install its
// own; otherwise the default one is used: with the library's token client
// loaded, the token service that the machine settings name, else no token at
// once and without touching the network. A source gives up after `limit`
// with no token.
class LINKOR_EXPORT FederatedTokenSource {
  public:
    // A request started through the event loop; destroying it ends the
    // request at once, and its callback is not called after.
    class LINKOR_EXPORT Pending {
      public:
        virtual ~Pending() = default;
    };
    using Obtained = std::function<void(FederatedToken token)>;

    virtual ~FederatedTokenSource() = default;
    virtual FederatedToken Obtain(std::chrono::milliseconds limit) = 0;
    // The same request without waiting: `obtained` hears the token once,
    // maybe before this returns (then none is returned); the request is
    // destroyed after `obtained` returns, not from within it. Unless
    // overridden it calls Obtain, so a source that only waits keeps working.
    // Last, so that the entry above keeps its place.
    virtual std::unique_ptr<Pending> StartObtain(std::chrono::milliseconds limit,
                                                 Obtained obtained);
};

LINKOR_EXPORT FederatedTokenSource& CurrentFederatedTokenSource();
// Installs a source that the caller keeps alive (none: the default one);
// returns the one installed before, none when it was the default.
LINKOR_EXPORT FederatedTokenSource* InstallFederatedTokenSource(FederatedTokenSource* source);
// The source used while none is installed, kept alive for the rest of the
// process (none: no token); the token client sets it when it is loaded.
LINKOR_EXPORT void SetDefaultFederatedTokenSource(FederatedTokenSource* source);
