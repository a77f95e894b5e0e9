#pragma once

#include <QString>
#include <QStringList>
#include <deque>

#include "linkor/signon/SignonUserInterface.h"
#include "linkor/signon/SignonWindowLogic.h"
#include "linkor/signon/VCEdit.h"

// A sign-on user interface that plays a script, for tests: each window takes
// the next actions queued for it, in order, and closes when they run out.
// Everything shown is recorded in Shown, one entry each.
class ScriptedSignonUserInterface : public SignonUserInterface {
  public:
    struct WindowAction {
        enum class Kind { Ok, Cancel, Close } kind = Kind::Close;
        QString accessCode{};
        QString verifyCode{};
        bool changeVerifyCode{false};
    };
    struct VerifyCodeAction {
        enum class Kind { Ok, Cancel, Close, Help } kind = Kind::Close;
        VerifyCodeFields fields{};  // the old code is ignored while it is locked
    };
    struct DivisionAction {
        enum class Kind { Choose, ChooseDefault, Cancel, Help } kind = Kind::Cancel;
        QString entry{};  // Choose: the display entry; an unknown one selects nothing
    };

    static WindowAction Ok(const QString& accessCode, const QString& verifyCode,
                           bool changeVerifyCode = false) {
        return {WindowAction::Kind::Ok, accessCode, verifyCode, changeVerifyCode};
    }

    std::deque<WindowAction> WindowScript;
    std::deque<VerifyCodeAction> VerifyCodeScript;
    std::deque<DivisionAction> DivisionScript;
    // What the SSH prompts answer, one entry each time; none left: empty.
    std::deque<QString> SSHUserAnswers;
    std::deque<QString> PlinkPasswordAnswers;

    // "sign-on window", "intro: <lines joined by |>", "labels: s|v|u|p",
    // "error: <text>", "message: <text>", "warning: <text>",
    // "verify-code change", "divisions: <entries joined by |> default <i>",
    // "notification: <connection line>", "post-sign-on: <lines joined by |>",
    // "ssh user prompt", "plink password prompt".
    QStringList Shown;
    int SignonWindowsShown = 0;
    int ForegroundCalls = 0;
    // The last OK answer of the sign-on window.
    SignonOkAnswer LastOkAnswer;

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
    void ForceApplicationForeground() override { ++ForegroundCalls; }

    // Whether an entry of Shown starts with the text.
    bool WasShown(const QString& start) const;
};
