#include "linkor/signon/FederatedTokenSource.h"

namespace {

class NoFederatedToken : public FederatedTokenSource {
  public:
    FederatedToken Obtain(std::chrono::milliseconds) override { return {}; }
};

NoFederatedToken noToken;
FederatedTokenSource* defaultSource = &noToken;
FederatedTokenSource* installed = nullptr;

}  // namespace

std::unique_ptr<FederatedTokenSource::Pending> FederatedTokenSource::StartObtain(
    std::chrono::milliseconds limit, Obtained obtained) {
    obtained(Obtain(limit));
    return nullptr;
}

FederatedTokenSource& CurrentFederatedTokenSource() {
    return installed != nullptr ? *installed : *defaultSource;
}

FederatedTokenSource* InstallFederatedTokenSource(FederatedTokenSource* source) {
    return std::exchange(installed, source);
}

void SetDefaultFederatedTokenSource(FederatedTokenSource* source) {
    defaultSource = source != nullptr ? source : &noToken;
}
