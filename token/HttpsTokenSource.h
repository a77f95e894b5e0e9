#pragma once

#include "linkor/base/Export.h"

#include "linkor/signon/FederatedTokenSource.h"

// The token road's source for a desktop with a token service: one token
// request per sign-on attempt through TZQRFedoToken, or through the event
// loop when started.
class LINKOR_EXPORT HttpsTokenSource : public FederatedTokenSource {
  public:
    FederatedToken Obtain(std::chrono::milliseconds limit) override;
    std::unique_ptr<Pending> StartObtain(std::chrono::milliseconds limit,
                                         Obtained obtained) override;
};

// Installs an HttpsTokenSource, kept for the rest of the process, when the
// machine names a token service; true when it did.
LINKOR_EXPORT bool InstallTokenServiceWhenConfigured();
