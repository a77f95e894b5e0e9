/*
 * Gets a federated token over HTTPS and splits it into the token and its three user attributes.
 * Obtain blocks through TZQRFedoToken, while StartObtain wraps a TokenRequestInFlight whose
 * callback extracts the attributes.
 */
#include "linkor/token/HttpsTokenSource.h"

#include "linkor/token/FedoAttributes.h"
#include "linkor/token/TokenRequest.h"
#include "linkor/token/TokenServiceSettings.h"
#include "linkor/token/ZQRFedo.h"

namespace {

class PendingHttpsToken : public FederatedTokenSource::Pending {
  public:
    PendingHttpsToken(std::chrono::milliseconds limit, FederatedTokenSource::Obtained obtained)
        : request_(limit, [obtained = std::move(obtained)](const QString& token) {
              // An empty token gives empty attributes, so a failed request reports through the
              // same path.
              obtained({token, ExtractFedoAttribute(token, FedoMarker::SECID),
                        ExtractFedoAttribute(token, FedoMarker::ADUPN),
                        ExtractFedoAttribute(token, FedoMarker::LogonName)});
          }) {}

    void Start() { request_.Start(); }

  private:
    TokenRequestInFlight request_;
};

}  // namespace

FederatedToken HttpsTokenSource::Obtain(std::chrono::milliseconds limit) {
    const TZQRFedoToken holder(nullptr, limit);
    return {holder.FedoToken(), holder.FedoSECID(), holder.FedoADUPN(), holder.FedoLogonName()};
}

std::unique_ptr<FederatedTokenSource::Pending> HttpsTokenSource::StartObtain(
    std::chrono::milliseconds limit, Obtained obtained) {
    auto pending = std::make_unique<PendingHttpsToken>(limit, std::move(obtained));
    // Even a request that cannot be made reports through the event loop, so `obtained` is not
    // called before the caller holds `pending`.
    pending->Start();
    return pending;
}

bool InstallTokenServiceWhenConfigured() {
    if (!TokenServiceConfigured()) {
        return false;
    }
    // Static because it is installed by pointer and must outlive this call.
    static HttpsTokenSource source;
    InstallFederatedTokenSource(&source);
    return true;
}
