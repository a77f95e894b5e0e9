#include "linkor/client/CallSteps.h"
#include "linkor/client/Trpcl.h"
#include "linkor/util/ZQRHash.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/ServerProcedures.h"
#include "linkor/wire/Wsockc.h"

// The application context asked for on a connection, by the program and
// after each sign-on.

namespace {

const QString NoAccessToOption = QStringLiteral("does not have access to option");
const QString ContextCreated = QStringLiteral("1");

}  // namespace

bool TRPCLinkor::CreateContext(const QString& strContext) {
    BlockingCalls blocking;
    return CreateContextSteps(strContext, blocking).RunBlocking();
}

CallSteps<bool> TRPCLinkor::CreateContextSteps(QString strContext, CallRunner& runner) {
    if (!EnsureConnected()) {
        FCurrentContext.clear();
        co_return false;
    }
    if (FSocket == 0) {
        // A connect that failed quietly left nothing to share: the context
        // call fails as any call without a connection does, and opens none.
        FCurrentContext.clear();
        RouteFailure(MakeLinkorError(QStringLiteral("send"), SocketCode::NotConnected));
        co_return false;
    }
    // The context call runs on a component of its own that rides on this
    // connection, so this one's parameters and results stay as they are.
    auto temporary = std::make_unique<TRPCLinkor>(this);
    temporary->FSocket = FSocket;
    temporary->FShowErrorMsgs = FShowErrorMsgs;
    temporary->FServer = FServer;
    temporary->FListenerPort = FListenerPort;
    temporary->FDebugMode = FDebugMode;
    temporary->FRPCTimeLimit = FRPCTimeLimit;
    // The replies on the socket are the connection's, whichever component
    // waited for them: a reply given up before is read away first, and one
    // given up now is known to this component afterwards.
    temporary->FTransport->AdoptReplyState(*FTransport);
    struct ReplyStateBack {
        TZQRWinsock& owner;
        const TZQRWinsock& rider;
        ~ReplyStateBack() { owner.AdoptReplyState(rider); }
    } replyStateBack{*FTransport, *temporary->FTransport};

    bool created = false;
    std::exception_ptr passing;
    try {
        temporary->SetRemoteProcedure(ServerProcedure::CreateContext);
        TParamRecord* name = temporary->Param()[0];
        name->SetPType(TParamType::literal);
        name->SetValue(Encipher(strContext));
        created = co_await runner.StrCall(*temporary) == ContextCreated;
        FCurrentContext = created ? strContext : QString();
    } catch (const ELinkorError& error) {
        FCurrentContext.clear();
        if (!error.Message().contains(NoAccessToOption)) {
            passing = std::current_exception();
        }
    }
    if (!temporary->RPCLError().isEmpty()) {
        FRPCLError = temporary->RPCLError();
    }
    if (passing) {
        std::rethrow_exception(passing);
    }
    co_return created;
}
