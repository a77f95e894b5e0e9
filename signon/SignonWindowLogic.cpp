/*
 * Turns the typed codes into one enciphered server call and the reply into an outcome. Ok
 * upper-cases the codes, splits a combined entry when the verify code is empty, makes the call and
 * picks a branch from the reply's flag lines. Its answer tells the window what to show next, while
 * tag_ keeps the outcome of the sign-on. A verify-code change runs on the same component and
 * therefore overwrites the same Results.
 */
#include "linkor/signon/SignonWindowLogic.h"

#include <QCoreApplication>

#include "linkor/base/Exception.h"
#include "linkor/client/Trpcl.h"
#include "linkor/signon/RpcSLogin.h"
#include "linkor/signon/SignonCalls.h"
#include "linkor/signon/SignonUserInterface.h"
#include "linkor/signon/VCEdit.h"
#include "linkor/util/ZQRHash.h"
#include "linkor/wire/ServerProcedures.h"

using SignonCalls::Line;

namespace {

const QString Yes = QStringLiteral("1");
const QString No = QStringLiteral("0");
// Translated when shown.
const char* const MustChangeVerifyCode =
    QT_TRANSLATE_NOOP("SignonWindowLogic", "You must change your VERIFY CODE at this time.");
constexpr int FirstMessageLine = 6;

// Control characters such as tabs and line breaks count as blanks too.
bool IsBlank(QChar c) {
    return c.unicode() <= u' ';
}

}  // namespace

// Each pass reads one field and then at most one ";" with the blanks around it. So AB;CD and AB CD
// both give two fields, while "A;B" in quotes gives one. A quote groups only at the start of a
// field; inside an unquoted one it is ordinary text. An unclosed quote runs to the end of the
// text.
QStringList SplitDelimitedText(const QString& text) {
    QStringList fields;
    const qsizetype size = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < size && IsBlank(text.at(i))) {
            ++i;
        }
    };
    skipBlanks();
    while (i < size) {
        QString field;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < size) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < size && text.at(i + 1) == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text.at(i++);
            }
        } else {
            // Standing on a ";" already, this loop adds nothing, so ;B gives an empty field and
            // then B.
            while (i < size && text.at(i) != QLatin1Char(';') && !IsBlank(text.at(i))) {
                field += text.at(i++);
            }
        }
        fields.append(field);
        skipBlanks();
        if (i < size && text.at(i) == QLatin1Char(';')) {
            ++i;
            skipBlanks();
            // A closing ";" still announces a field: A; gives A and an empty one.
            if (i == size) {
                fields.append(QString());
            }
        }
    }
    return fields;
}

SignonWindowLogic::SignonWindowLogic(TRPCLinkor& component, SignonUserInterface& ui)
    : component_(component), ui_(ui) {}

void SignonWindowLogic::SetLabels(const QString& server, const QString& volume, const QString& uci,
                                  const QString& port) {
    server_ = server;
    volume_ = volume;
    uci_ = uci;
    port_ = port;
}

QStringList SignonWindowLogic::IntroText() {
    component_.SetRemoteProcedure(ServerProcedure::IntroMsg);
    QStringList lines;
    component_.lstCall(lines);
    return lines;
}

SignonOkAnswer SignonWindowLogic::Ok(const QString& accessCode, const QString& verifyCode,
                                     bool changeVerifyCode) {
    // Clears the result of an earlier attempt, since the window may call Ok again after a refusal.
    tag_ = 0;
    // The code fields take upper case only.
    SignonOkAnswer answer{false, accessCode.toUpper(), verifyCode.toUpper(), false};
    try {
        if (answer.verifyCode.isEmpty()) {
            const QStringList fields = SplitDelimitedText(answer.accessCode);
            // Two fields are needed and further ones are ignored. The exception is caught below,
            // so too few fields also end the sign-on as a cancellation.
            if (fields.size() < 2) {
                throw Exception(
                    QCoreApplication::translate("SignonWindowLogic", "No verify code was typed."));
            }
            answer.accessCode = fields.at(0);
            answer.verifyCode = fields.at(1);
        }
        SignonCalls::CallWithLiterals(
            component_, ServerProcedure::AvCode,
            {Encipher(answer.accessCode + QLatin1Char(';') + answer.verifyCode)});
        if (Line(component_, 1) == Yes) {
            ui_.ShowErrorText(Line(component_, 3));
            answer.close = true;
        } else if (Line(component_, 2) == Yes) {
            ui_.ShowWarning(QCoreApplication::translate("SignonWindowLogic", MustChangeVerifyCode));
            // Here the change is a condition of signing on: without it the window closes with the
            // tag still 0.
            if (ChangeVerifyCodeFromWindow(answer.verifyCode)) {
                tag_ = 1;
            }
            answer.close = true;
        } else if (Line(component_, 0) == No) {
            // The only branch that leaves the window open, with both fields emptied for another
            // try.
            answer.accessCode.clear();
            answer.verifyCode.clear();
            ui_.ShowErrorText(Line(component_, 3));
            answer.focusAccessCode = true;
        } else {
            tag_ = 1;
            // Copied before the change below, whose own server call replaces Results and with it
            // the message lines.
            const QStringList reply = component_.Results();
            if (changeVerifyCode) {
                if (OnEnableWindow) {
                    OnEnableWindow(false);
                }
                // The result is ignored because this change is optional; the tag is already 1.
                ChangeVerifyCodeFromWindow(answer.verifyCode);
                if (OnEnableWindow) {
                    OnEnableWindow(true);
                }
            }
            bool counted = false;
            const int count = reply.size() > 5 ? reply.at(5).trimmed().toInt(&counted) : 0;
            if (counted && count > 0) {
                ui_.ShowPostSignonMessage(reply.mid(FirstMessageLine, count));
            }
            answer.close = true;
        }
    } catch (...) {
        // Whatever fails here ends the sign-on as a cancellation.
        Cancel();
        answer.close = true;
    }
    return answer;
}

void SignonWindowLogic::Cancel() {
    component_.LogIn()->SetErrorText(SignonFailure::UserCancelled);
}

QString SignonWindowLogic::AboutText() const {
    return QStringLiteral("RPCLinkor Version is ") + component_.LinkorVersion();
}

bool SignonWindowLogic::ChangeVerifyCodeFromWindow(const QString& verifyCode) {
    // A new object for each change, so neither the mismatch count nor the loaded help text carries
    // over.
    TVCEdit change;
    change.SetRPCLinkor(&component_);
    return change.ChangeVCKnowOldVC(verifyCode);
}
