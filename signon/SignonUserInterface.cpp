/*
 * Keeps the one process-wide pointer through which the sign-on reaches its user interface, with a
 * silent implementation as the fallback. The pointer starts at the silent object and is never
 * null, so CurrentSignonUserInterface can dereference it unchecked. It is not locked against use
 * from several threads.
 */
#include "linkor/signon/SignonUserInterface.h"

#include <QtGlobal>

#include "linkor/client/Trpcl.h"
#include "linkor/signon/DivisionSelection.h"
#include "linkor/signon/SignonWindowLogic.h"

namespace {

// Without an installed implementation nothing can be shown: the sign-on
// window closes at once and says why, and messages go to the warning log.
class SilentSignonUserInterface : public SignonUserInterface {
  public:
    // Returns without calling window.Ok(), so Tag() keeps its value, which is 0 in a new logic
    // object: not signed on.
    void ShowSignonWindow(SignonWindowLogic& window) override {
        window.Component().LogIn()->SetErrorText(QStringLiteral(
            "No sign-on window is available: this program installed no sign-on user interface. "
            "A Qt Widgets program installs the library's windows before it connects: "
            "QtSignonUserInterface (<linkor/signon/QtSignonUserInterface.h>, in Linkor::widgets) "
            "with ScopedSignonUserInterface. Otherwise give the codes in AccessVerifyCodes."));
    }
    bool ShowVerifyCodeChange(TVCEdit&) override { return false; }
    void ShowDivisionChoice(DivisionChoice&) override {}
    void ShowSignonNotification(SignonNotification&) override {}
    void ShowPostSignonMessage(const QStringList& lines) override {
        // The text goes in as an argument, so a percent sign in it is not read as a format.
        qWarning("%s", qUtf8Printable(lines.join(QLatin1Char('\n'))));
    }
    void ShowErrorText(const QString& text) override { qWarning("%s", qUtf8Printable(text)); }
    void ShowMessage(const QString& text) override { qWarning("%s", qUtf8Printable(text)); }
    void ShowWarning(const QString& text) override { qWarning("%s", qUtf8Printable(text)); }
    QString PromptSSHUser() override { return QString(); }
    QString PromptPlinkPassword() override { return QString(); }
};

SilentSignonUserInterface silent;
SignonUserInterface* installed = &silent;

}  // namespace

SignonUserInterface& CurrentSignonUserInterface() {
    return *installed;
}

SignonUserInterface* InstallSignonUserInterface(SignonUserInterface* ui) {
    // The silent object is reported as null, the same value that puts it back. Installing A and
    // then B returns null and then A; handing these back in reverse order restores A and then the
    // silent object.
    SignonUserInterface* previous = installed == &silent ? nullptr : installed;
    installed = ui != nullptr ? ui : &silent;
    return previous;
}
