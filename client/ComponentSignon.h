#pragma once

#include <QString>

#include "linkor/base/Export.h"

class CallRunner;
class TRPCLinkor;
template <typename T>
class CallSteps;

// What the component needs from the sign-on that stands above it: the
// sign-on run on a fresh connection, the user's details read again, and the
// few things it shows or asks itself. The library's sign-on installs itself
// here when it is loaded; a program or a test may install its own.
class LINKOR_EXPORT ComponentSignon {
  public:
    virtual ~ComponentSignon() = default;

    // Signs the user on to the component's freshly opened connection; raises
    // 20004 (the connection closed) when no road signed the user on.
    virtual void RunSignOn(TRPCLinkor& component) = 0;
    // Reads the signed-on user's details again into the component's records.
    virtual void ReadUserInformation(TRPCLinkor& component) = 0;

    // A plain message with an OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // The tunnel's prompts, opened only when the value is missing; the answer
    // is what was typed, possibly empty.
    virtual QString PromptSSHUser() = 0;
    virtual QString PromptPlinkPassword() = 0;

    // The sign-on and the reading of the details as steps whose calls the
    // runner makes, through the event loop for a connect that does not wait.
    // Unless overridden they run RunSignOn and ReadUserInformation within one
    // step. Last, so that the entries above keep their places.
    virtual CallSteps<void> SignOnSteps(TRPCLinkor& component, CallRunner& runner);
    virtual CallSteps<void> ReadUserInformationSteps(TRPCLinkor& component, CallRunner& runner);
};

// The installed sign-on, or one that signs nobody on and says why.
LINKOR_EXPORT ComponentSignon& CurrentComponentSignon();

// Installs a sign-on that the caller keeps alive while installed (none puts
// the stand-in back); returns the one installed before.
LINKOR_EXPORT ComponentSignon* InstallComponentSignon(ComponentSignon* signon);
