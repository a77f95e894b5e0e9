#pragma once

#include "linkor/base/Export.h"

#include <QString>
#include <QStringList>

class DivisionChoice;
class SignonNotification;
class SignonWindowLogic;
class TVCEdit;

// Every window, message box and prompt that the sign-on opens. The non-visual
// sign-on reaches the user only through the installed implementation: the Qt
// windows, the terminal of the command-line client, or a script in tests.
//
// The windows are thin: what a window's handlers do that decides the sign-on
// lives in the logic object it is handed, and an implementation only shows
// what that object holds and passes the user's actions to it. Each Show...
// is modal: it returns when the window has closed.
class LINKOR_EXPORT SignonUserInterface {
  public:
    virtual ~SignonUserInterface() = default;

    // The sign-on window. On opening it shows window.IntroText() (one call to
    // the server) and the four labels. OK (also Enter) hands the two fields and
    // the "Change Verify Code" check box to window.Ok(), puts the answer's codes
    // back into the fields, focuses the access code when the answer says so,
    // and closes when the answer says so. Cancel (also Escape) calls
    // window.Cancel() and closes; closing from the title bar just closes.
    // The outcome is window.Tag(). While the window is up, exceptions from its
    // other handlers are shown in an error box.
    virtual void ShowSignonWindow(SignonWindowLogic& window) = 0;

    // The verify-code change window, fields old, new and confirmation. The old
    // field shows change.OldVC() greyed and locked when change.OldCodeLocked().
    // OK (the default button while change.OkIsDefault() holds) hands the three
    // fields to change.Ok() and shows the answer's fields and focus; the
    // window ends with the OK result when the answer says changed. Cancel
    // (also Escape) puts change.Cancel() into the old field and ends without a
    // change, as closing does. Help calls change.Help(). Leaving the new-code
    // field calls change.NewCodeLeft(edited since the last check).
    // Returns true when the window ended with the OK result.
    virtual bool ShowVerifyCodeChange(TVCEdit& change) = 0;

    // The division selection window: choice.Entries() in that order, the
    // entry at choice.DefaultIndex() (when not -1) selected. OK (also double
    // click and Enter) calls choice.Ok(selected index or -1) and closes when it
    // answers true; Cancel (also Escape) calls choice.Cancel() and closes; Help
    // calls choice.Help(). The outcome is choice.ChosenEntry().
    virtual void ShowDivisionChoice(DivisionChoice& choice) = 0;

    // The system-use notification after a token sign-on: notification
    // .IntroText() (one call to the server) and the line
    // notification.ConnectionLine(); OK closes.
    virtual void ShowSignonNotification(SignonNotification& notification) = 0;

    // The message lines that the server sends with an accepted code pair.
    virtual void ShowPostSignonMessage(const QStringList& lines) = 0;

    // An error box: error icon, the usual caption, owned by the window in front.
    virtual void ShowErrorText(const QString& text) = 0;
    // A plain message dialog with an OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // A warning dialog with an OK button.
    virtual void ShowWarning(const QString& text) = 0;

    // The prompts of an SSH tunnel, opened only when the value is missing:
    // "Enter SSH username" and "Enter Plink Password" (the password never
    // shown). The answer is what was typed when the prompt closed, possibly
    // empty.
    virtual QString PromptSSHUser() = 0;
    virtual QString PromptPlinkPassword() = 0;

    // Brings the application's window back to the front after a sign-on
    // window has closed.
    virtual void ForceApplicationForeground() {}
};

// The implementation the application installed, or one that shows nothing:
// its sign-on window closes at once with a reason in the login record, and
// its messages go to the warning log.
LINKOR_EXPORT SignonUserInterface& CurrentSignonUserInterface();

// Installs an implementation that the caller keeps alive while installed (none
// puts the silent one back); returns the one installed before.
LINKOR_EXPORT SignonUserInterface* InstallSignonUserInterface(SignonUserInterface* ui);

// Installs an implementation for the lifetime of the object.
class LINKOR_EXPORT ScopedSignonUserInterface {
  public:
    explicit ScopedSignonUserInterface(SignonUserInterface& ui)
        : previous_(InstallSignonUserInterface(&ui)) {}
    ~ScopedSignonUserInterface() { InstallSignonUserInterface(previous_); }
    ScopedSignonUserInterface(const ScopedSignonUserInterface&) = delete;
    ScopedSignonUserInterface& operator=(const ScopedSignonUserInterface&) = delete;

  private:
    SignonUserInterface* previous_;
};
