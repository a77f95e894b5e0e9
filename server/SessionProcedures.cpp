// Application contexts, the server's information, the keep-alive and the
// example procedure.
#include "linkor/server/Procedures.h"
#include "linkor/server/Store.h"
#include "linkor/util/ZQRHash.h"

namespace Procedures {

// Switches the session to the context named, enciphered, in the first parameter. The old context
// is dropped before anything is checked, so a refused request leaves the session with none.
void CreateContext(ProcedureCall& call) {
    Session& session = call.session;
    Store& store = call.core.GetStore();
    session.context.clear();
    session.contextProcedures.clear();
    const std::optional<QString> name = TryDecipher(call.request.Value(0));
    if (!name) {
        call.respond.Send(ResultLines({QStringLiteral("The context name is not enciphered.")}));
        return;
    }
    // An empty name is a way to leave the current context: it is already cleared, so success is
    // all that remains to report.
    if (name->isEmpty()) {
        call.respond.Send(ResultLines({QStringLiteral("1")}));
        return;
    }
    // An unknown context and a forbidden one get the same reply, so a caller can't tell which
    // names exist.
    if (!store.ContextExists(*name) || !store.MayOpenContext(session.duz, *name)) {
        const std::optional<UserRecord> user = store.User(session.duz);
        call.respond.Send(
            ResultLines({QStringLiteral("User %1 does not have access to option %2")
                             .arg(user ? user->name : QString::number(session.duz), *name)}));
        return;
    }
    session.context = *name;
    session.contextProcedures = store.ContextProcedures(*name);
    call.respond.Send(ResultLines({QStringLiteral("1")}));
}

// Answers in units, not milliseconds: 200 units stand for 200 x 450 = 90000 ms.
void GetLinkorInfo(ProcedureCall& call) {
    call.respond.Send(ResultLines({QString::number(call.core.KeepAliveUnits())}));
}

void ImHere(ProcedureCall& call) {
    call.respond.Send(ResultLines({QStringLiteral("1")}));
}

void ExampleEchoString(ProcedureCall& call) {
    // One line: the result is the text itself.
    call.respond.Send(Reply{QString(), QString(), call.request.Value(0)});
}

}  // namespace Procedures
