// The library's sign-on, installed into the component when the library is
// loaded, so that a program that only makes a component gets it.
#include "linkor/client/CallSteps.h"
#include "linkor/client/ComponentSignon.h"
#include "linkor/signon/RpcSLogin.h"
#include "linkor/signon/SignOnSteps.h"
#include "linkor/signon/SignonUserInterface.h"

namespace {

class LibrarySignon : public ComponentSignon {
  public:
    void RunSignOn(TRPCLinkor& component) override { ::RunSignOn(component); }
    void ReadUserInformation(TRPCLinkor& component) override { ::ReadUserInformation(component); }
    CallSteps<void> SignOnSteps(TRPCLinkor& component, CallRunner& runner) override {
        return RunSignOnSteps(component, runner);
    }
    CallSteps<void> ReadUserInformationSteps(TRPCLinkor& component, CallRunner& runner) override {
        return ::ReadUserInformationSteps(component, runner);
    }
    void ShowMessage(const QString& text) override {
        CurrentSignonUserInterface().ShowMessage(text);
    }
    QString PromptSSHUser() override { return CurrentSignonUserInterface().PromptSSHUser(); }
    QString PromptPlinkPassword() override {
        return CurrentSignonUserInterface().PromptPlinkPassword();
    }
};

LibrarySignon librarySignon;

}  // namespace

// Named by the static library's link options, so that a program linking the
// archive keeps this file, and with it the sign-on, though it calls nothing here.
extern "C" const bool linkor_installs_signon = (InstallComponentSignon(&librarySignon), true);
