/*
 * Carries out the sign-on dialogues as questions and answers on a terminal. The rules sit in the
 * object each dialogue receives: the code here prompts, hands the answers to its Ok, and asks
 * again until Ok accepts them or the user gives up, which is passed on as Cancel. Text to show
 * goes through Say, which evens out line breaks and escapes control characters, while prompts go
 * straight to ReadLine. Where no terminal is available, the dialogues that need answers print a
 * reason and return without asking.
 */
#include "linkor/cli/TerminalSignonUserInterface.h"

#include "linkor/cli/LinkorText.h"
#include "linkor/cli/Terminal.h"
#include "linkor/cli/TerminalText.h"
#include "linkor/client/SharedContext.h"
#include "linkor/signon/DivisionSelection.h"
#include "linkor/signon/SignonNotification.h"
#include "linkor/signon/SignonWindowLogic.h"
#include "linkor/signon/VCEdit.h"

namespace {

// Message texts use CR, CR LF or LF for their breaks.
QString Lines(const QString& text) {
    QString out = text;
    // The pair is replaced before the single CR; the other way round, CR LF would turn into two
    // line feeds and show a blank line. An empty text still comes out as one line feed.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out.endsWith(QLatin1Char('\n')) ? out : out + QLatin1Char('\n');
}

QString NoTerminal() {
    return LinkorText::tr(
        "No terminal to sign on at: set LINKOR_ACCESS_VERIFY to ACCESS;VERIFY, or run linkor from "
        "a terminal.");
}

}  // namespace

TerminalSignonUserInterface::TerminalSignonUserInterface(Terminal& terminal,
                                                         const QString& presetDivision,
                                                         bool changeVerifyCode)
    : terminal_(terminal), presetDivision_(presetDivision), changeVerifyCode_(changeVerifyCode) {}

void TerminalSignonUserInterface::Say(const QString& text) {
    terminal_.Write(EscapeControls(Lines(text)));
}

void TerminalSignonUserInterface::ShowSignonWindow(SignonWindowLogic& window) {
    if (!terminal_.Available()) {
        // The reason of an earlier road, if any, stays for the report; when
        // codes were given and refused, asking for them again would mislead.
        if (window.Component().LogIn()->ErrorText().isEmpty()) {
            Say(NoTerminal());
        }
        return;
    }
    const QStringList intro = window.IntroText();
    Say(intro.join(QLatin1Char('\n')));
    Say(LinkorText::tr("Server: %1   Volume: %2   UCI: %3   Port: %4")
            .arg(window.ServerLabel(), window.VolumeLabel(), window.UciLabel(),
                 window.PortLabel()));
    for (;;) {
        const std::optional<QString> access =
            terminal_.ReadLine(LinkorText::tr("Access Code: "), false);
        // End of input and an empty access code both count as giving up, whereas an empty verify
        // code further down is passed on for Ok to judge.
        if (!access || access->isEmpty()) {
            window.Cancel();
            return;
        }
        QString verify;
        // A semicolon means that both codes were typed in one entry, as in ACCESS;VERIFY. The
        // entry then goes to Ok whole, with an empty verify code, and the second prompt is left
        // out.
        if (!access->contains(QLatin1Char(';'))) {
            const std::optional<QString> typed =
                terminal_.ReadLine(LinkorText::tr("Verify Code: "), false);
            if (!typed) {
                window.Cancel();
                return;
            }
            verify = *typed;
        }
        // Unless the answer closes the window, both codes are asked for afresh; the intro and the
        // server line are not repeated.
        if (window.Ok(*access, verify, changeVerifyCode_).close) {
            return;
        }
    }
}

bool TerminalSignonUserInterface::ShowVerifyCodeChange(TVCEdit& change) {
    if (!terminal_.Available()) {
        Say(LinkorText::tr("The verify code can only be changed at a terminal."));
        return false;
    }
    Say(LinkorText::tr("Change your verify code. Type ? for help; an empty new code cancels."));
    // A locked old code is taken from the change object and never prompted for. Otherwise it
    // starts empty, which is what makes the loop ask for it.
    QString oldCode = change.OldCodeLocked() ? change.OldVC() : QString();
    // The new code is kept after a mismatched confirmation, as in the window;
    // asking for it again counts as editing it, which restarts the count.
    QString newCode;
    for (;;) {
        if (!change.OldCodeLocked() && oldCode.isEmpty()) {
            const std::optional<QString> typed =
                terminal_.ReadLine(LinkorText::tr("Old verify code: "), false);
            if (!typed) {
                change.Cancel(QString());
                return false;
            }
            oldCode = *typed;
        }
        if (newCode.isEmpty()) {
            const std::optional<QString> typed =
                terminal_.ReadLine(LinkorText::tr("New verify code: "), false);
            // Help starts the round again with newCode still empty, so the new code is asked for
            // next; an old code already typed is not empty and is not asked for twice.
            if (typed && *typed == QStringLiteral("?")) {
                change.Help();
                continue;
            }
            if (!typed || typed->isEmpty()) {
                change.Cancel(oldCode);
                return false;
            }
            newCode = *typed;
            // Runs only for a code typed in this round. When Ok hands the new code back, the
            // prompt and this call are both skipped.
            change.NewCodeLeft(true);
        }
        const std::optional<QString> confirm =
            terminal_.ReadLine(LinkorText::tr("Confirm new verify code: "), false);
        if (!confirm) {
            change.Cancel(oldCode);
            return false;
        }
        const VerifyCodeOkAnswer answer = change.Ok({oldCode, newCode, *confirm});
        if (answer.changed) {
            return true;
        }
        // The returned fields decide what the next round asks: one that comes back empty is
        // prompted for again, one that comes back filled is kept. The confirmation is typed anew
        // each round.
        oldCode = answer.fields.oldCode;
        newCode = answer.fields.newCode;
    }
}

void TerminalSignonUserInterface::ShowDivisionChoice(DivisionChoice& choice) {
    const QStringList& entries = choice.Entries();
    if (!presetDivision_.isEmpty()) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (DivisionChoice::DivisionNumber(entries.at(i)) == presetDivision_) {
                choice.Ok(static_cast<int>(i));
                return;
            }
        }
        // A preset without a match does not end the choice: the user picks from the list below, or
        // the choice is cancelled when there is no terminal.
        Say(LinkorText::tr("Division %1 is not among the divisions offered.").arg(presetDivision_));
    }
    if (!terminal_.Available()) {
        Say(LinkorText::tr("Choose a division with --division N; offered: ") +
            entries.join(QStringLiteral(", ")));
        choice.Cancel();
        return;
    }
    Say(LinkorText::tr("Must Select Division To Continue Signon!"));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The entry is filled in last, so that a percent sign followed by a digit in its text is
        // not taken for a placeholder. The list counts from 1, the indexes from 0.
        Say(QStringLiteral("%1%2) %3")
                .arg(i == choice.DefaultIndex() ? QStringLiteral("* ") : QStringLiteral("  "))
                .arg(i + 1)
                .arg(entries.at(i)));
    }
    const QString hint = choice.DefaultIndex() >= 0
                             ? LinkorText::tr(" [Enter for %1, ? for help, q to cancel]: ")
                                   .arg(choice.DefaultIndex() + 1)
                             : LinkorText::tr(" [? for help, q to cancel]: ");
    for (;;) {
        const std::optional<QString> typed = terminal_.ReadLine(LinkorText::tr("Division") + hint);
        if (!typed || typed->trimmed() == QStringLiteral("q")) {
            choice.Cancel();
            return;
        }
        const QString answer = typed->trimmed();
        if (answer == QStringLiteral("?")) {
            choice.Help();
            continue;
        }
        bool ok = false;
        // With the default at index 1, Enter gives number 2 and so Ok(1), while typing 3 gives
        // Ok(2). Text that is not a number gives Ok(-1), as does Enter when the default index is
        // -1. A number past the end of the list is passed on too, and the question is repeated
        // whenever Ok returns false.
        const int number = answer.isEmpty() ? choice.DefaultIndex() + 1 : answer.toInt(&ok);
        if (choice.Ok(answer.isEmpty() || ok ? number - 1 : -1)) {
            return;
        }
    }
}

void TerminalSignonUserInterface::ShowSignonNotification(SignonNotification& notification) {
    Say(notification.IntroText().join(QLatin1Char('\n')));
    const QString line = notification.ConnectionLine();
    // Say ends even an empty text with a line feed, so an empty connection line would show as a
    // blank line.
    if (!line.isEmpty()) {
        Say(line);
    }
}

void TerminalSignonUserInterface::ShowPostSignonMessage(const QStringList& lines) {
    Say(lines.join(QLatin1Char('\n')));
}

void TerminalSignonUserInterface::ShowErrorText(const QString& text) {
    Say(LinkorText::tr("Error: ") + text);
}

void TerminalSignonUserInterface::ShowMessage(const QString& text) {
    // This one message is recognised by its exact text and gets advice added; other messages are
    // shown unchanged.
    if (text == ContextorRunProblem) {
        Say(text + LinkorText::tr(
                       ": the desktop's context manager did not let linkor join the shared "
                       "context, most likely because it does not trust linkor's passcode. "
                       "Trust it once with linkor-context --trust-passcode NAME (the passcode on "
                       "standard input), or leave out --shared-context. linkor goes on without "
                       "the shared context."));
        return;
    }
    Say(text);
}

void TerminalSignonUserInterface::ShowWarning(const QString& text) {
    Say(LinkorText::tr("Warning: ") + text);
}

QString TerminalSignonUserInterface::PromptSSHUser() {
    // No answer becomes an empty string, so the caller cannot tell end of input from an empty
    // line.
    return terminal_.ReadLine(LinkorText::tr("Enter the username for the SSH connection: "))
        .value_or(QString());
}

QString TerminalSignonUserInterface::PromptPlinkPassword() {
    return terminal_.ReadLine(LinkorText::tr("Plink password: "), false).value_or(QString());
}
