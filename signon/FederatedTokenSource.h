#pragma once

#include <QString>
#include <chrono>

// What a federated token request yields; all empty means no token.
struct FederatedToken {
    QString Token;
    QString SECID;
    QString ADUPN;
    QString LogonName;
};

// Where the sign-on's token road gets its token. The security token service
// client installs one; until then the road gets no token, at once and without
// touching the network. A source gives up after `limit` with no token.
class FederatedTokenSource {
  public:
    virtual ~FederatedTokenSource() = default;
    virtual FederatedToken Obtain(std::chrono::milliseconds limit) = 0;
};

FederatedTokenSource& CurrentFederatedTokenSource();
// Installs a source that the caller keeps alive (none: the empty one); returns
// the one before.
FederatedTokenSource* InstallFederatedTokenSource(FederatedTokenSource* source);
