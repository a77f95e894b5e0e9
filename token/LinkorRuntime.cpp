#include "linkor/token/LinkorRuntime.h"

#include "linkor/signon/FederatedTokenSource.h"
#include "linkor/signon/SignonUserInterface.h"

namespace Linkor {

void setup(const LinkorSetup& setup) {
    InstallSignonUserInterface(setup.userInterface);
    // None puts back the default: the token service the machine names.
    InstallFederatedTokenSource(setup.tokenSource);
    InstallApplicationErrorHandler(setup.errorHandler);
    InstallContextorFactory(setup.contextorFactory);
}

}  // namespace Linkor
