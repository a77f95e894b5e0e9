/*
 * Checks codes character by character against the limits in the header and words the refusal for
 * the user. VerifyCodeProblem builds on IsWellFormedCode; neither changes case, which is left to
 * Normalized.
 */
#include "linkor/server/CodeRules.h"

namespace CodeRules {

QString Normalized(const QString& code) {
    return code.toUpper();
}

bool IsWellFormedCode(const QString& code) {
    if (code.isEmpty() || code.size() > MaxCodeLength) {
        return false;
    }
    for (const QChar c : code) {
        // Up to 32 are the control characters and the space; 127 is the delete character.
        if (c == QLatin1Char(';') || c == QLatin1Char('^') || c.unicode() <= 32 ||
            c.unicode() == 127) {
            return false;
        }
    }
    return true;
}

QString VerifyCodeProblem(const QString& code) {
    // Length comes first, so the shorter limit of 20 decides here, not the 64 of IsWellFormedCode.
    if (code.size() < MinVerifyLength || code.size() > MaxVerifyLength) {
        return QStringLiteral("The new code must be %1 to %2 characters long.")
            .arg(MinVerifyLength)
            .arg(MaxVerifyLength);
    }
    if (!IsWellFormedCode(code)) {
        return QStringLiteral("The new code may not hold blanks, \";\" or \"^\".");
    }
    bool letter = false;
    bool digit = false;
    bool punctuation = false;
    for (const QChar c : code) {
        letter = letter || c.isLetter();
        digit = digit || c.isDigit();
        // "abcd1234" fails for want of punctuation and "abcd123!" passes; a character such as "½"
        // counts as none of the three.
        punctuation = punctuation || (!c.isLetterOrNumber());
    }
    if (!letter || !digit || !punctuation) {
        return QStringLiteral("The new code must mix letters, numbers and punctuation.");
    }
    return QString();
}

QString RulesText() {
    return QStringLiteral(
               "A verify code is %1 to %2 characters long and mixes letters, numbers"
               " and punctuation; it may not hold blanks, \";\" or \"^\", and may not"
               " be the same as the access code or the code it replaces.")
        .arg(MinVerifyLength)
        .arg(MaxVerifyLength);
}

}  // namespace CodeRules
