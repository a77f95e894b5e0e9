#pragma once

#include "linkor/base/Export.h"

#include <QString>
#include <chrono>

// What a federated token request yields; all empty means no token.
struct LINKOR_EXPORT FederatedToken {
    QString Token;
    QString SECID;
    QString ADUPN;
    QString LogonName;
};

// Where the sign-on's token road gets its token. The security token service
// client installs one; until then the road gets no token, at once and without
// touching the network. A source gives up after `limit` with no token.
class LINKOR_EXPORT FederatedTokenSource {
  public:
    virtual ~FederatedTokenSource() = default;
    virtual FederatedToken Obtain(std::chrono::milliseconds limit) = 0;
};

LINKOR_EXPORT FederatedTokenSource& CurrentFederatedTokenSource();
// Installs a source that the caller keeps alive (none: the empty one); returns
// the one before.
LINKOR_EXPORT FederatedTokenSource* InstallFederatedTokenSource(FederatedTokenSource* source);
