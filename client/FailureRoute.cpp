/*
 * Stores and signals the text of a failure, then settles it by the OnRPCLFailure handler, by
 * raising, or by returning false.
 */
#include "linkor/client/Trpcl.h"
#include "linkor/wire/ELinkorError.h"

// The one route of every failure of a call or a connect.

QString TRPCLinkor::FailureText(const ELinkorError& error) const {
    QString text = error.Message();
    if (FLogIn != nullptr && !FLogIn->ErrorText().isEmpty()) {
        text += QLatin1Char('\n') + FLogIn->ErrorText();
    }
    return text;
}

bool TRPCLinkor::RouteFailure(const ELinkorError& error) {
    FRPCLError = FailureText(error);
    emit failed(FRPCLError);
    if (OnRPCLFailure) {
        OnRPCLFailure(*this);
        return true;
    }
    if (FShowErrorMsgs == TShowErrorMsgs::semRaise) {
        // Raises the error's own message; the sign-on's added text stays in FRPCLError.
        throw ELinkorError(error.Message(), error.Action(), error.Code(), error.Mnemonic());
    }
    return false;
}
