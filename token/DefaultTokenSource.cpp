// The token road's default, set when the library is loaded: a program that
// only makes a component signs on with a federated token wherever the
// machine names a token service, and still may install a source of its own.
#include "linkor/signon/FederatedTokenSource.h"
#include "linkor/token/HttpsTokenSource.h"
#include "linkor/token/TokenServiceSettings.h"

namespace {

// Asks the machine's token service, read at each sign-on, so that a service
// named after the program started is used too; none named, no token.
class MachineTokenService : public FederatedTokenSource {
  public:
    FederatedToken Obtain(std::chrono::milliseconds limit) override {
        if (!TokenServiceConfigured()) {
            return {};
        }
        return service_.Obtain(limit);
    }
    std::unique_ptr<Pending> StartObtain(std::chrono::milliseconds limit,
                                         Obtained obtained) override {
        if (!TokenServiceConfigured()) {
            obtained({});
            return nullptr;
        }
        return service_.StartObtain(limit, std::move(obtained));
    }

  private:
    HttpsTokenSource service_;
};

MachineTokenService machineTokenService;

}  // namespace

// Named by the static library's link options, as the sign-on's installer is.
extern "C" const bool linkor_installs_token_source =
    (SetDefaultFederatedTokenSource(&machineTokenService), true);
