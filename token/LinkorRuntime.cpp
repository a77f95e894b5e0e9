#include "linkor/token/LinkorRuntime.h"

#include "linkor/signon/FederatedTokenSource.h"
#include "linkor/signon/SignonUserInterface.h"
#include "linkor/token/HttpsTokenSource.h"

namespace Linkor {

void setup(const LinkorSetup& setup) {
    InstallSignonUserInterface(setup.userInterface);
    InstallFederatedTokenSource(setup.tokenSource);
    if (setup.tokenSource == nullptr) {
        InstallTokenServiceWhenConfigured();
    }
    InstallApplicationErrorHandler(setup.errorHandler);
    InstallContextorFactory(setup.contextorFactory);
}

}  // namespace Linkor
