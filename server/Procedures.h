#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include "linkor/server/Responder.h"
#include "linkor/server/ServerCore.h"
#include "linkor/server/Session.h"
#include "linkor/server/WireRequest.h"

// One call of a remote procedure, as its handler sees it. The request and
// the session are valid while the handler runs; work that answers later
// copies what it needs and reaches the session again through `respond`.
struct ProcedureCall {
    const WireRequest& request;
    Session& session;
    ServerCore& core;
    Responder respond;
};

using ProcedureHandler = void (*)(ProcedureCall&);

enum class ProcedureAccess {
    BeforeSignOn,  // the sign-on procedures, open to anyone connected
    SignedOn,      // open to a signed-on user, whatever the context
    InContext,     // open only in an application context that offers it
};

struct ProcedureEntry {
    ProcedureHandler handler;
    ProcedureAccess access;
};

// Every procedure of this server, by name.
const QHash<QString, ProcedureEntry>& ProcedureTable();

// The procedures that only an application context opens.
QSet<QString> ApplicationProcedureNames();

// Checks the caller's right to the procedure and runs it, or refuses.
void Dispatch(ProcedureCall& call);

namespace Procedures {
// Sign-on.
void SignonSetup(ProcedureCall& call);
void IntroMsg(ProcedureCall& call);
void AvCode(ProcedureCall& call);
void EssoValidate(ProcedureCall& call);
void AvHelp(ProcedureCall& call);
void ChangeVerifyCode(ProcedureCall& call);
// The signed-on user.
void GetUserInfo(ProcedureCall& call);
void DivisionGet(ProcedureCall& call);
void DivisionSet(ProcedureCall& call);
void IamBindUser(ProcedureCall& call);
// Tokens and visitors.
void GetToken(ProcedureCall& call);
void GetCcowToken(ProcedureCall& call);
void CcowVaultParam(ProcedureCall& call);
void SetVisitor(ProcedureCall& call);
void VisitorValidate(ProcedureCall& call);
// The session and the example context.
void CreateContext(ProcedureCall& call);
void GetLinkorInfo(ProcedureCall& call);
void ImHere(ProcedureCall& call);
void ExampleEchoString(ProcedureCall& call);
}  // namespace Procedures
