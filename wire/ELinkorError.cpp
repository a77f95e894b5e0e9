/*
 * Builds the numbered exceptions: ErrorMnemonic turns the code into text once, and that text fills
 * both the message and the exception's own field.
 */
#include "linkor/wire/ELinkorError.h"

#include "linkor/wire/ErrorTable.h"

QString ComposeErrorMessage(const QString& action, const QString& mnemonic) {
    return QStringLiteral("Error encountered.\r\nFunction was: ") + action +
           QStringLiteral("\r\nError was: ") + mnemonic;
}

ELinkorError MakeLinkorError(const QString& action, int code) {
    const QString mnemonic = ErrorMnemonic(code);
    return ELinkorError(ComposeErrorMessage(action, mnemonic), action, code, mnemonic);
}
