/*
 * Checks and sends a verify-code change, and reports its outcome through the installed user
 * interface. ChangeVC opens the window, which calls back into Ok, Cancel, Help and NewCodeLeft
 * while it is up. Ok rejects equal or unconfirmed codes locally and asks the server only after
 * that. The mismatch count and the help text live in the object between those calls, and the
 * component must be set before Ok or Help needs the server.
 */
#include "linkor/signon/VCEdit.h"

#include "linkor/base/Exception.h"
#include "linkor/client/Trpcl.h"
#include "linkor/signon/SignonCalls.h"
#include "linkor/signon/SignonUserInterface.h"
#include "linkor/util/ZQRHash.h"
#include "linkor/wire/ServerProcedures.h"

using SignonCalls::Line;

namespace {

constexpr int LockedOldCodeLength = 8;
constexpr int AllowedConfirmMismatches = 3;
const QString Changed = QStringLiteral("0");

// The project's exceptions carry their text as a QString; for others, what() is decoded in the
// local 8-bit encoding.
QString MessageOf(const std::exception& error) {
    const auto* own = dynamic_cast<const Exception*>(&error);
    return own != nullptr ? own->Message() : QString::fromLocal8Bit(error.what());
}

}  // namespace

TVCEdit::TVCEdit(QObject* AOwner) : QObject(AOwner) {}

bool TVCEdit::ChangeVCKnowOldVC(const QString& strOldVC) {
    FOldVC = strOldVC;
    // A known code of 8 or more characters counts as set; one of 7 does not.
    FOldVCSet = strOldVC.size() >= LockedOldCodeLength;
    const bool changed = ChangeVC();
    // The mark holds for this one window, so a later direct ChangeVC does not inherit it.
    FOldVCSet = false;
    return changed;
}

// An exception that leaves the window is rethrown when there is no component to hold it. Otherwise
// its text is recorded there first, and an OnRPCLFailure handler takes precedence over semRaise.
// If neither applies, the failure only shows as false.
bool TVCEdit::ChangeVC() {
    try {
        return CurrentSignonUserInterface().ShowVerifyCodeChange(*this);
    } catch (const std::exception& error) {
        if (FRPCLinkor == nullptr) {
            throw;
        }
        FRPCLinkor->SetRPCLError(MessageOf(error));
        if (FRPCLinkor->OnRPCLFailure) {
            FRPCLinkor->OnRPCLFailure(*FRPCLinkor);
        } else if (FRPCLinkor->ShowErrorMsgs() == TShowErrorMsgs::semRaise) {
            throw;
        }
    }
    return false;
}

void TVCEdit::ReportVerifyCodeNotChanged(const QString& reason) {
    // The line breaks stay out of the texts a translator sees.
    CurrentSignonUserInterface().ShowMessage(tr("Your VERIFY code was not changed.") +
                                             QLatin1Char('\r') + reason + QLatin1Char('\r'));
}

VerifyCodeOkAnswer TVCEdit::Ok(const VerifyCodeFields& fields) {
    VerifyCodeOkAnswer answer;
    // Upper-casing comes first, so the comparisons below ignore case: abc and ABC are the same
    // code.
    answer.fields = {fields.oldCode.toUpper(), fields.newCode.toUpper(),
                     fields.confirmCode.toUpper()};
    VerifyCodeFields& typed = answer.fields;
    if (typed.oldCode == typed.newCode) {
        ReportVerifyCodeNotChanged(tr("The new code is the same as the current one."));
        typed.newCode.clear();
        typed.confirmCode.clear();
        answer.focus = VerifyCodeFocus::NewCode;
        return answer;
    }
    if (typed.newCode != typed.confirmCode) {
        // The count rises before the test, so the first three mismatches clear only the
        // confirmation and the fourth clears the new code too. It returns to 0 only through
        // NewCodeLeft.
        if (++FConfirmFailCnt > AllowedConfirmMismatches) {
            typed.newCode.clear();
            typed.confirmCode.clear();
            ReportVerifyCodeNotChanged(tr("The confirmation code does not match."));
            answer.focus = VerifyCodeFocus::NewCode;
        } else {
            typed.confirmCode.clear();
            ReportVerifyCodeNotChanged(tr("The confirmation code does not match.  Try again."));
            answer.focus = VerifyCodeFocus::ConfirmCode;
        }
        return answer;
    }
    // Tested this late because the local checks above need no component.
    if (FRPCLinkor == nullptr) {
        throw Exception(QStringLiteral("The verify-code change has no connected component."));
    }
    const QString caret = QStringLiteral("^");
    // All three codes travel in one literal, each enciphered separately and joined by carets.
    SignonCalls::CallWithLiterals(*FRPCLinkor, ServerProcedure::ChangeVerifyCode,
                                  {Encipher(typed.oldCode) + caret + Encipher(typed.newCode) +
                                   caret + Encipher(typed.confirmCode)});
    if (Line(*FRPCLinkor, 0) == Changed) {
        CurrentSignonUserInterface().ShowMessage(tr("Your VERIFY CODE has been changed"));
        answer.changed = true;
        return answer;
    }
    ReportVerifyCodeNotChanged(FRPCLinkor->Results().size() >= 2 ? Line(*FRPCLinkor, 1)
                                                                 : QString());
    // The old code stays in its field, so only the new one has to be typed again.
    typed.newCode.clear();
    typed.confirmCode.clear();
    answer.focus = VerifyCodeFocus::NewCode;
    return answer;
}

QString TVCEdit::Cancel(const QString& oldCode) {
    ReportVerifyCodeNotChanged(tr("You chose to cancel the change."));
    return oldCode.toUpper();
}

void TVCEdit::Help() {
    // The text is built on the first request and reused by this object, which saves further server
    // calls.
    if (FHelp.isEmpty()) {
        if (FRPCLinkor == nullptr) {
            throw Exception(QStringLiteral("The verify-code change has no connected component."));
        }
        SignonCalls::CallWithLiterals(*FRPCLinkor, ServerProcedure::AvHelp);
        if (!FRPCLinkor->Results().isEmpty()) {
            FHelp = FRPCLinkor->Results().at(0);
        }
        // Text is added in front, so the current-code hint, added last, is shown first and the
        // server's text last.
        FHelp = tr("Enter a new verify code and then confirm it.") + QStringLiteral("\r\r") + FHelp;
        if (FOldVC.isEmpty()) {
            FHelp = tr("Enter your current verify code first.") + QStringLiteral("\r\n") + FHelp;
        }
    }
    CurrentSignonUserInterface().ShowMessage(FHelp);
}

void TVCEdit::NewCodeLeft(bool edited) {
    // Merely passing through the field keeps the mismatch count; only an edited code starts it
    // afresh.
    if (edited) {
        FConfirmFailCnt = 0;
    }
}

bool TVCEdit::OkIsDefault(const VerifyCodeFields& fields) {
    // Tests only that all three are filled; whether they match is left to Ok.
    return !fields.oldCode.isEmpty() && !fields.newCode.isEmpty() && !fields.confirmCode.isEmpty();
}
