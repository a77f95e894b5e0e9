#pragma once

#include "linkor/base/Export.h"

#include "linkor/signon/SignonUserInterface.h"

// The sign-on's user interface in Qt windows: the sign-on, verify-code change,
// division and notification windows, and message boxes through the modal seam.
// An application installs one (ScopedSignonUserInterface) to get the
// interactive sign-on.
class LINKOR_WIDGETS_EXPORT QtSignonUserInterface : public SignonUserInterface {
  public:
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
    void ForceApplicationForeground() override;
};
