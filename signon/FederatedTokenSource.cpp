/*
 * Keeps the token source in force; a built-in one with empty answers stands in, so the pointer is
 * never null.
 */
#include "linkor/signon/FederatedTokenSource.h"

namespace {

class NoFederatedToken : public FederatedTokenSource {
  public:
    FederatedToken Obtain(std::chrono::milliseconds) override { return {}; }
};

NoFederatedToken noToken;
FederatedTokenSource* installed = &noToken;

}  // namespace

FederatedTokenSource& CurrentFederatedTokenSource() {
    return *installed;
}

FederatedTokenSource* InstallFederatedTokenSource(FederatedTokenSource* source) {
    // The built-in source is reported as null, so passing the result back later restores it.
    FederatedTokenSource* previous = installed == &noToken ? nullptr : installed;
    installed = source != nullptr ? source : &noToken;
    return previous;
}
