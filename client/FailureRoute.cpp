/*
 * Turns a failure of whatever type into one text, records it on the component and tells its
 * listeners. After the signal, a failure ends in one of three ways: the OnRPCLFailure handler
 * takes it, it is raised again, or the caller gets false.
 */
#include "linkor/client/Trpcl.h"
#include "linkor/wire/ELinkorError.h"

// The one route of every failure of a call or a connect.

QString TRPCLinkor::FailureText(const ELinkorError& error) const {
    return FailureText(error.Message());
}

// With message "A" and log-in text "B" the result is "A", a line break, then "B".
QString TRPCLinkor::FailureText(const QString& message) const {
    QString text = message;
    if (FLogIn != nullptr && !FLogIn->ErrorText().isEmpty()) {
        text += QLatin1Char('\n') + FLogIn->ErrorText();
    }
    return text;
}

bool TRPCLinkor::RouteFailure(const ELinkorError& error) {
    return RouteFailure(std::make_exception_ptr(
        ELinkorError(error.Message(), error.Action(), error.Code(), error.Mnemonic())));
}

bool TRPCLinkor::RouteFailure(std::exception_ptr failure) {
    QString message;
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& error) {
        message = error.Message();
    } catch (const std::exception& error) {
        message = QString::fromLocal8Bit(error.what());
    } catch (...) {
        message = QStringLiteral(
            "The connection or call failed for a reason the library does "
            "not know; see the program's log.");
    }
    // EnsureConnected compares this count before and after a connect, so it must rise before the
    // handler or the rethrow leaves here.
    ++FFailuresRouted;
    FRPCLError = FailureText(message);
    emit failed(FRPCLError);
    // A handler takes precedence over semRaise: with both set, nothing is raised here.
    if (OnRPCLFailure) {
        OnRPCLFailure(*this);
        return true;
    }
    if (FShowErrorMsgs == TShowErrorMsgs::semRaise) {
        // Raised as it came, so that a caller can still tell the kinds apart.
        std::rethrow_exception(failure);
    }
    return false;
}
