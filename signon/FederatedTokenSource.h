#pragma once

#include <QString>

// What a federated token request yields; all empty means no token.
struct FederatedToken {
    QString Token;
    QString SECID;
    QString ADUPN;
    QString LogonName;
};

// Where the sign-on's token road gets its token. The security token service
// client installs one; until then the road gets no token, at once and without
// touching the network.
class FederatedTokenSource {
  public:
    virtual ~FederatedTokenSource() = default;
    virtual FederatedToken Obtain() = 0;
};

FederatedTokenSource& CurrentFederatedTokenSource();
// Installs a source that the caller keeps alive (none: the empty one); returns
// the one before.
FederatedTokenSource* InstallFederatedTokenSource(FederatedTokenSource* source);
