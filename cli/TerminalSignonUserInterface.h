#pragma once

#include <QString>

#include "linkor/signon/SignonUserInterface.h"

class Terminal;

// The sign-on at the terminal: the intro text and the connection, codes typed
// without echo, the verify-code change, the division from a numbered list.
// Everything it shows goes to the terminal (standard error without one), so
// standard output carries only results.
class TerminalSignonUserInterface : public SignonUserInterface {
  public:
    TerminalSignonUserInterface(Terminal& terminal, const QString& presetDivision,
                                bool changeVerifyCode);

    void ShowSignonWindow(SignonWindowLogic& window) override;
    bool ShowVerifyCodeChange(TVCEdit& change) override;
    void ShowDivisionChoice(DivisionChoice& choice) override;
    void ShowSignonNotification(SignonNotification& notification) override;
    void ShowPostSignonMessage(const QStringList& lines) override;
    void ShowErrorText(const QString& text) override;
    void ShowMessage(const QString& text) override;
    void ShowWarning(const QString& text) override;
    QString PromptSSHUser() override;
    QString PromptPlinkPassword() override;

  private:
    void Say(const QString& text);

    Terminal& terminal_;
    QString presetDivision_;
    bool changeVerifyCode_;
};
