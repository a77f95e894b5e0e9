#include "linkor/client/ComponentSignon.h"

#include <QtGlobal>

#include "linkor/client/CallSteps.h"
#include "linkor/client/Trpcl.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/Wsockc.h"

namespace {

// Stands in while no sign-on is installed: no user can be signed on, so the
// fresh connection is given up with a text that says what is missing.
class MissingSignon : public ComponentSignon {
  public:
    void RunSignOn(TRPCLinkor& component) override {
        component.LogIn()->SetErrorText(
            QStringLiteral("No sign-on is installed in this program: it cannot sign the user on."));
        component.Transport().NetworkDisconnect(component.Socket());
        // Returning normally would let SignOnConnectionSteps go on to share the disconnected
        // socket and create a context on it.
        throw MakeLinkorError(QString(), LinkorCode::SignOnNotCompleted);
    }
    void ReadUserInformation(TRPCLinkor&) override {}
    void ShowMessage(const QString& text) override { qWarning("%s", qUtf8Printable(text)); }
    QString PromptSSHUser() override { return QString(); }
    QString PromptPlinkPassword() override { return QString(); }
};

MissingSignon missing;
ComponentSignon* installed = &missing;

}  // namespace

CallSteps<void> ComponentSignon::SignOnSteps(TRPCLinkor& component, CallRunner&) {
    RunSignOn(component);
    co_return;
}

CallSteps<void> ComponentSignon::ReadUserInformationSteps(TRPCLinkor& component, CallRunner&) {
    ReadUserInformation(component);
    co_return;
}

ComponentSignon& CurrentComponentSignon() {
    return *installed;
}

ComponentSignon* InstallComponentSignon(ComponentSignon* signon) {
    ComponentSignon* previous = installed == &missing ? nullptr : installed;
    installed = signon != nullptr ? signon : &missing;
    return previous;
}
