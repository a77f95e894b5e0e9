#include "token/HttpsTokenSource.h"

#include "token/TokenServiceSettings.h"
#include "token/ZQRFedo.h"

FederatedToken HttpsTokenSource::Obtain(std::chrono::milliseconds limit) {
    const TZQRFedoToken holder(nullptr, limit);
    return {holder.FedoToken(), holder.FedoSECID(), holder.FedoADUPN(), holder.FedoLogonName()};
}

bool InstallTokenServiceWhenConfigured() {
    if (!TokenServiceConfigured()) {
        return false;
    }
    static HttpsTokenSource source;
    InstallFederatedTokenSource(&source);
    return true;
}
