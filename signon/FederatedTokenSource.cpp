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

FederatedTokenSource& CurrentFederatedTokenSource() {
    return installed != nullptr ? *installed : *defaultSource;
}

FederatedTokenSource* InstallFederatedTokenSource(FederatedTokenSource* source) {
    return std::exchange(installed, source);
}

void SetDefaultFederatedTokenSource(FederatedTokenSource* source) {
    defaultSource = source != nullptr ? source : &noToken;
}
