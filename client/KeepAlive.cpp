/*
 * Sends the keep-alive call on the component itself and reads the server's settings, which may
 * change the pulse interval. A pulse borrows the component's procedure, version and parameters and
 * puts them back however it ends. Started by the timer, it either queues behind asynchronous calls
 * or runs at once, its failures going to the application's error handler.
 */
#include <climits>

#include "linkor/client/ApplicationErrorHandler.h"
#include "linkor/client/AsyncCallQueue.h"
#include "linkor/client/CallSteps.h"
#include "linkor/client/ComponentSignon.h"
#include "linkor/client/Trpcl.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ServerProcedures.h"
#include "linkor/wire/Wsockc.h"

// The keep-alive pulse and the server's information read after each sign-on.

namespace {

constexpr int ServerInfoThreshold = 14;
constexpr int IntervalPerServerUnit = 450;  // ms
const QString InfoProblem =
    QStringLiteral("A problem was encountered getting Linkor information.  ");

}  // namespace

void TRPCLinkor::SendPulse() {
    const bool keptClearParameters = FClearParameters;
    // A copy of the contents is needed, because Clear below empties the component's own list.
    TParams keptParams;
    keptParams.Assign(*FParam);
    const QString keptProcedure = FRemoteProcedure;
    const QString keptVersion = FRpcVersion;

    // Holds references to the copies above, so it must be declared after them: it is then
    // destroyed first, while they still exist, on a normal return and on a throw alike.
    struct Restore {
        TRPCLinkor& component;
        bool clearParameters;
        TParams& params;
        const QString& procedure;
        const QString& version;
        ~Restore() {
            // Put back as it was, without telling of a change to and fro.
            component.FClearParameters = clearParameters;
            component.FParam->Assign(params);
            component.FRemoteProcedure = procedure;
            component.FRpcVersion = version;
        }
    } restore{*this, keptClearParameters, keptParams, keptProcedure, keptVersion};

    FRemoteProcedure = ServerProcedure::ImHere;
    FClearParameters = true;
    FParam->Clear();
    FRpcVersion = ServerProcedure::KeepAliveVersion;
    try {
        strCall();
    } catch (const ELinkorError& error) {
        emit pulseError(error.Message());
        // The signal alone does not count as handling: without a handler the error goes on to the
        // caller.
        if (!OnPulseError) {
            throw;
        }
        OnPulseError(*this, error.Message());
    }
}

void TRPCLinkor::PulseFromTimer() {
    if (FAsyncCalls && FAsyncCalls->Busy()) {
        // The pulse takes its turn after the calls under way.
        FAsyncCalls->EnqueuePulse();
        return;
    }
    // No caller can receive a failure raised on the timer.
    try {
        SendPulse();
    } catch (const std::exception& error) {
        HandleApplicationError(error);
    }
}

void TRPCLinkor::ReadLinkorInfo() {
    BlockingCalls blocking;
    ReadLinkorInfoSteps(blocking).RunBlocking();
}

CallSteps<void> TRPCLinkor::ReadLinkorInfoSteps(CallRunner& runner) {
    co_await CurrentComponentSignon().ReadUserInformationSteps(*this, runner);
    FIPprotocol = FTransport->IPprotocol;
    try {
        FRemoteProcedure = ServerProcedure::GetLinkorInfo;
        co_await runner.Call(*this);
        if (!FResults.isEmpty()) {
            bool ok = false;
            const int units = FResults.at(0).trimmed().toInt(&ok);
            // An answer of "20" gives 20 * 450 = 9000 ms; 14 or less, or text that is not a
            // number, leaves the interval alone. The upper bound, 4772185 units, keeps the product
            // within an int.
            if (ok && units > ServerInfoThreshold && units <= INT_MAX / IntervalPerServerUnit) {
                FKeepAlive.SetInterval(units * IntervalPerServerUnit);
            }
        }
    } catch (const ELinkorError& error) {
        if (FTransport->Stalled()) {
            // The sign-on ends at a time-out; the connect reports it.
            throw;
        }
        // Other errors are only shown, so the steps end normally and the interval stays as it was.
        CurrentComponentSignon().ShowMessage(InfoProblem + error.Message());
    }
}
