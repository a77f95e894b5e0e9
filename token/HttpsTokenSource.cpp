/*
 * Fills a FederatedToken from a new TZQRFedoToken on each Obtain, and registers one shared source
 * when a token service is configured.
 */
#include "linkor/token/HttpsTokenSource.h"

#include "linkor/token/TokenServiceSettings.h"
#include "linkor/token/ZQRFedo.h"

FederatedToken HttpsTokenSource::Obtain(std::chrono::milliseconds limit) {
    const TZQRFedoToken holder(nullptr, limit);
    return {holder.FedoToken(), holder.FedoSECID(), holder.FedoADUPN(), holder.FedoLogonName()};
}

bool InstallTokenServiceWhenConfigured() {
    if (!TokenServiceConfigured()) {
        return false;
    }
    // Static because only its address is handed over, which must stay valid after the return.
    static HttpsTokenSource source;
    InstallFederatedTokenSource(&source);
    return true;
}
