/*
 * Routes a request to its handler by name, after checking what the session may call.
 * Connection::Handle builds the call and passes it to Dispatch, which looks the name up in one
 * constant table, then checks sign-on, then the application context. A call that fails a check is
 * answered here with a refusal; otherwise the handler takes over the duty to reply.
 */
#include "linkor/server/PeerProcedures.h"
#include "linkor/server/Procedures.h"
#include "linkor/server/Store.h"
#include "linkor/wire/ServerProcedures.h"

const QHash<QString, ProcedureEntry>& ProcedureTable() {
    using A = ProcedureAccess;
    namespace P = ServerProcedure;
    // Built on the first call, which the language makes safe across threads, and constant from
    // then on. Workers can therefore read it without a lock, and pointers to its keys and entries
    // stay good.
    static const QHash<QString, ProcedureEntry> table = {
        {P::SignonSetup, {&Procedures::SignonSetup, A::BeforeSignOn}},
        {P::IntroMsg, {&Procedures::IntroMsg, A::BeforeSignOn}},
        {P::AvCode, {&Procedures::AvCode, A::BeforeSignOn}},
        {P::EssoValidate, {&Procedures::EssoValidate, A::BeforeSignOn}},
        {P::AvHelp, {&Procedures::AvHelp, A::BeforeSignOn}},
        // Open before sign-on for a user whose verify code must change first;
        // the handler checks who may.
        {P::ChangeVerifyCode, {&Procedures::ChangeVerifyCode, A::BeforeSignOn}},
        {P::ImHere, {&Procedures::ImHere, A::BeforeSignOn}},
        {PeerProcedure::VisitorValidate, {&Procedures::VisitorValidate, A::BeforeSignOn}},
        {P::GetUserInfo, {&Procedures::GetUserInfo, A::SignedOn}},
        {P::DivisionGet, {&Procedures::DivisionGet, A::SignedOn}},
        {P::DivisionSet, {&Procedures::DivisionSet, A::SignedOn}},
        {P::IamBindUser, {&Procedures::IamBindUser, A::SignedOn}},
        {P::GetToken, {&Procedures::GetToken, A::SignedOn}},
        {P::GetCcowToken, {&Procedures::GetCcowToken, A::SignedOn}},
        {P::CcowVaultParam, {&Procedures::CcowVaultParam, A::SignedOn}},
        {P::SetVisitor, {&Procedures::SetVisitor, A::SignedOn}},
        {P::CreateContext, {&Procedures::CreateContext, A::SignedOn}},
        {P::GetLinkorInfo, {&Procedures::GetLinkorInfo, A::SignedOn}},
        {P::ExampleEchoString, {&Procedures::ExampleEchoString, A::InContext}},
    };
    return table;
}

QSet<QString> ApplicationProcedureNames() {
    QSet<QString> names;
    const auto& table = ProcedureTable();
    for (auto it = table.begin(); it != table.end(); ++it) {
        // Only procedures tied to a context are listed; with the table above that is
        // ExampleEchoString alone.
        if (it.value().access == ProcedureAccess::InContext) {
            names.insert(it.key());
        }
    }
    return names;
}

namespace {

struct FoundProcedure {
    const QString* name = nullptr;  // as the table holds it
    const ProcedureEntry* entry = nullptr;
};

// The procedure named, or nulls. The last one found on this thread is
// remembered: a connection mostly calls one procedure over and over, and
// comparing its name costs less than hashing it. The table never changes,
// so what is remembered stays right.
FoundProcedure FindProcedure(const QString& name) {
    // One per thread, so no lock is needed. For the calls A, A, B, B the table is searched at the
    // first A and the first B only.
    thread_local FoundProcedure last;
    if (last.name != nullptr && *last.name == name) {
        return last;
    }
    const auto& table = ProcedureTable();
    const auto found = table.constFind(name);
    if (found == table.constEnd()) {
        // A miss leaves the remembered procedure in place, so an unknown name does not cost the
        // next call its shortcut.
        return {};
    }
    last = FoundProcedure{&found.key(), &found.value()};
    return last;
}

}  // namespace

// Each refusal must return right after its reply. The connection takes up no further request until
// a reply is sent, so a path that sent none would leave the client waiting.
void Dispatch(ProcedureCall& call) {
    const QString& name = call.request.name;
    const FoundProcedure found = FindProcedure(name);
    if (found.entry == nullptr) {
        call.respond.Send(SecurityRefusal(
            QStringLiteral("Remote procedure \"%1\" doesn't exist on the server.").arg(name)));
        return;
    }
    const ProcedureEntry& entry = *found.entry;
    // Procedures marked BeforeSignOn remain callable after sign-on as well. Since this check comes
    // first, the context check below sees only signed-on sessions.
    if (entry.access != ProcedureAccess::BeforeSignOn && !call.session.SignedOn()) {
        call.respond.Send(SecurityRefusal(
            QStringLiteral("You are not signed on: before sign-on only the sign-on procedures"
                           " may be called (not \"%1\").")
                .arg(name)));
        return;
    }
    if (entry.access == ProcedureAccess::InContext &&
        !call.session.contextProcedures.Offers(*found.name)) {
        const QString context = call.session.context.isEmpty()
                                    ? QStringLiteral("(none)")
                                    : QStringLiteral("\"%1\"").arg(call.session.context);
        // Both values go into one arg call on purpose: a "%2" inside the client's procedure name
        // stays as text, where chained calls would replace it.
        call.respond.Send(SecurityRefusal(
            QStringLiteral("Remote procedure \"%1\" is not registered to the current application"
                           " context %2.")
                .arg(name, context)));
        return;
    }
    // The handler may answer after returning, but `call` is a local of Connection::Handle, so it
    // must not keep a reference to it.
    entry.handler(call);
}
