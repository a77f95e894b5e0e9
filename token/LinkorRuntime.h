#pragma once

#include "linkor/base/Export.h"
#include "linkor/client/ApplicationErrorHandler.h"
#include "linkor/context/TContextorControl.h"

class FederatedTokenSource;
class SignonUserInterface;

// The library's process-wide parts, configured in one place. What is left
// unset gets its default.
struct LinkorSetup {
    // The sign-on's windows, messages and prompts, kept alive by the program
    // while set: the library's own windows (QtSignonUserInterface, in
    // Linkor::widgets), a terminal, a script. None: nothing is shown, so only
    // codes, an application handle or a token can sign the user on.
    SignonUserInterface* userInterface = nullptr;
    // Where the sign-on's token road gets its token, kept alive while set.
    // None: the token service that the machine settings name, if any.
    FederatedTokenSource* tokenSource = nullptr;
    // Where failures go that no caller can receive. Empty: the warning log.
    ApplicationErrorHandler errorHandler;
    // Makes the shared-context control of the connect's hand-over. Empty: the
    // desktop's context manager.
    ContextorFactory contextorFactory;
};

namespace Linkor {
// Puts every part of `setup` in place, replacing what was set before.
LINKOR_EXPORT void setup(const LinkorSetup& setup);
}  // namespace Linkor
