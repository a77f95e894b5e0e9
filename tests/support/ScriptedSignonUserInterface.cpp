/*
 * Plays the user in sign-on tests without opening any window. Each Show or Prompt call appends an
 * entry to Shown; where an answer is needed, it takes actions from the queue for that kind of
 * window and passes them to the window's logic object until one ends the window. A test fills the
 * queues before signing on and reads Shown afterwards. A queue that runs out never blocks: the
 * window counts as closed, and a prompt gets a null string.
 */
#include "tests/support/ScriptedSignonUserInterface.h"

#include "linkor/signon/DivisionSelection.h"
#include "linkor/signon/SignonNotification.h"
#include "linkor/signon/SignonWindowLogic.h"

namespace {

const QString Bar = QStringLiteral("|");

}  // namespace

void ScriptedSignonUserInterface::ShowSignonWindow(SignonWindowLogic& window) {
    ++SignonWindowsShown;
    Shown.append(QStringLiteral("sign-on window"));
    Shown.append(QStringLiteral("intro: ") + window.IntroText().join(Bar));
    Shown.append(QStringLiteral("labels: ") + QStringList{window.ServerLabel(),
                                                          window.VolumeLabel(), window.UciLabel(),
                                                          window.PortLabel()}
                                                  .join(Bar));
    while (!WindowScript.empty()) {
        // Copied, because pop_front destroys the element that front() refers to.
        const WindowAction action = WindowScript.front();
        WindowScript.pop_front();
        switch (action.kind) {
            case WindowAction::Kind::Ok:
                LastOkAnswer =
                    window.Ok(action.accessCode, action.verifyCode, action.changeVerifyCode);
                // A refused Ok leaves the window open, so the next action plays the user's retry.
                // LastOkAnswer keeps the latest answer, refused or not.
                if (LastOkAnswer.close) {
                    return;
                }
                break;
            case WindowAction::Kind::Cancel:
                window.Cancel();
                return;
            case WindowAction::Kind::Close:
                // Neither Ok nor Cancel reaches the logic object here, and running out of actions
                // ends the same way.
                return;
        }
    }
}

bool ScriptedSignonUserInterface::ShowVerifyCodeChange(TVCEdit& change) {
    Shown.append(QStringLiteral("verify-code change"));
    while (!VerifyCodeScript.empty()) {
        VerifyCodeAction action = VerifyCodeScript.front();
        VerifyCodeScript.pop_front();
        // A user cannot edit a locked field, so the change's own old code replaces the scripted
        // one, for Cancel as well as for Ok.
        if (change.OldCodeLocked()) {
            action.fields.oldCode = change.OldVC();
        }
        switch (action.kind) {
            case VerifyCodeAction::Kind::Ok:
                // The only way to return true; a refused change goes on to the next action, and
                // every other ending returns false.
                if (change.Ok(action.fields).changed) {
                    return true;
                }
                break;
            case VerifyCodeAction::Kind::Cancel:
                change.Cancel(action.fields.oldCode);
                return false;
            case VerifyCodeAction::Kind::Help:
                change.Help();
                break;
            case VerifyCodeAction::Kind::Close:
                return false;
        }
    }
    return false;
}

void ScriptedSignonUserInterface::ShowDivisionChoice(DivisionChoice& choice) {
    Shown.append(QStringLiteral("divisions: ") + choice.Entries().join(Bar) +
                 QStringLiteral(" default ") + QString::number(choice.DefaultIndex()));
    while (!DivisionScript.empty()) {
        const DivisionAction action = DivisionScript.front();
        DivisionScript.pop_front();
        switch (action.kind) {
            case DivisionAction::Kind::Choose:
                // An entry that is not on offer gives index -1, which is passed to Ok like any
                // other; if Ok refuses, the next action follows.
                if (choice.Ok(static_cast<int>(choice.Entries().indexOf(action.entry)))) {
                    return;
                }
                break;
            case DivisionAction::Kind::ChooseDefault:
                if (choice.Ok(choice.DefaultIndex())) {
                    return;
                }
                break;
            case DivisionAction::Kind::Cancel:
                choice.Cancel();
                return;
            case DivisionAction::Kind::Help:
                choice.Help();
                break;
        }
    }
}

void ScriptedSignonUserInterface::ShowSignonNotification(SignonNotification& notification) {
    // The result is dropped, so Shown holds only the connection line.
    notification.IntroText();
    Shown.append(QStringLiteral("notification: ") + notification.ConnectionLine());
}

void ScriptedSignonUserInterface::ShowPostSignonMessage(const QStringList& lines) {
    Shown.append(QStringLiteral("post-sign-on: ") + lines.join(Bar));
}

void ScriptedSignonUserInterface::ShowErrorText(const QString& text) {
    Shown.append(QStringLiteral("error: ") + text);
}

void ScriptedSignonUserInterface::ShowMessage(const QString& text) {
    Shown.append(QStringLiteral("message: ") + text);
}

void ScriptedSignonUserInterface::ShowWarning(const QString& text) {
    Shown.append(QStringLiteral("warning: ") + text);
}

namespace {

QString TakeAnswer(std::deque<QString>& answers) {
    if (answers.empty()) {
        return QString();
    }
    QString answer = answers.front();
    // Each answer serves one prompt, so a test that expects repeated prompts queues one answer for
    // each.
    answers.pop_front();
    return answer;
}

}  // namespace

QString ScriptedSignonUserInterface::PromptSSHUser() {
    Shown.append(QStringLiteral("ssh user prompt"));
    return TakeAnswer(SSHUserAnswers);
}

QString ScriptedSignonUserInterface::PromptPlinkPassword() {
    Shown.append(QStringLiteral("plink password prompt"));
    return TakeAnswer(PlinkPasswordAnswers);
}

bool ScriptedSignonUserInterface::WasShown(const QString& start) const {
    for (const QString& entry : Shown) {
        // Only the start has to match, so the fixed prefixes used above are what tests rely on:
        // "error: " finds any error text, while a longer start narrows it to one message. Case
        // counts.
        if (entry.startsWith(start)) {
            return true;
        }
    }
    return false;
}
