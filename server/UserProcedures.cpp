// The signed-on user: details, divisions and the federated identity binding.
#include "linkor/server/CodeHash.h"
#include "linkor/server/Procedures.h"
#include "linkor/server/Store.h"

namespace {
constexpr int MaxBindingField = 256;
}

namespace Procedures {

void GetUserInfo(ProcedureCall& call) {
    const std::optional<UserRecord> user = call.core.GetStore().User(call.session.duz);
    if (!user) {
        call.respond.Send(SecurityRefusal(QStringLiteral("The signed-on user no longer exists.")));
        return;
    }
    // The lines carry no labels, so their order is the format. The division comes from the
    // session, where DivisionSet stores it, and not from the user record.
    call.respond.Send(ResultLines({QString::number(user->duz), user->name, user->standardName,
                                   call.session.division, user->title, user->serviceSection,
                                   user->language, user->dtime, user->zeid}));
}

void DivisionGet(ProcedureCall& call) {
    const std::vector<DivisionRecord> divisions = call.core.GetStore().Divisions(call.session.duz);
    // The count comes first, then one line per division as index^name^number^default. A user whose
    // single, default division is North with number 500 gets "1" and "1^North^500^1"; a user
    // without divisions gets just "0".
    QStringList lines = {QString::number(divisions.size())};
    int index = 0;
    for (const DivisionRecord& division : divisions) {
        lines.append(QStringList{QString::number(++index), division.name, division.number,
                                 division.isDefault ? QStringLiteral("1") : QStringLiteral("0")}
                         .join(QLatin1Char('^')));
    }
    call.respond.Send(ResultLines(lines));
}

void DivisionSet(ProcedureCall& call) {
    const QString number = call.request.Value(0);
    // The number is looked up in the user's own divisions, so a session cannot switch to one the
    // user lacks. Without a match the session keeps the division it had.
    for (const DivisionRecord& division : call.core.GetStore().Divisions(call.session.duz)) {
        if (division.number == number) {
            call.session.division = number;
            call.respond.Send(ResultLines({QStringLiteral("1")}));
            return;
        }
    }
    call.respond.Send(
        ResultLines({QStringLiteral("0"), QStringLiteral("Not one of your divisions.")}));
}

void IamBindUser(ProcedureCall& call) {
    const QString secid = call.request.Value(0);
    const QString secret = call.request.Value(1);
    const QString adupn = call.request.Value(2);
    // No stored hash means that binding is switched off, which is answered before the request's
    // fields are judged.
    const QString hash = call.core.GetStore().Setting(QStringLiteral("binding_secret_hash"));
    if (hash.isEmpty()) {
        call.respond.Send(
            ResultLines({QStringLiteral("0"),
                         QStringLiteral("Identity binding is not set up on this server.")}));
        return;
    }
    // The length limits apply before any hashing. An empty adupn is let through, while an empty
    // secid would name no identity.
    if (secid.isEmpty() || secid.size() > MaxBindingField || secret.size() > MaxBindingField ||
        adupn.size() > MaxBindingField) {
        call.respond.Send(ResultLines(
            {QStringLiteral("0"), QStringLiteral("The identity to bind is not valid.")}));
        return;
    }
    ServerCore* core = &call.core;
    const Responder respond = call.respond;
    RunOffThread(
        respond, [hash, secret] { return CodeHash::Verify(hash, secret); },
        [core, respond, secid, adupn](bool matches) {
            Session* session = respond.LiveSession();
            if (session == nullptr) {
                return;
            }
            // Short-circuiting matters: with a wrong secret BindIdentity is not called. A wrong
            // secret and a failed write get the same reply. The user is taken from the live
            // session, which may have ended while the hash was computed.
            if (!matches || !core->GetStore().BindIdentity(session->duz, secid, adupn)) {
                respond.Send(ResultLines(
                    {QStringLiteral("0"), QStringLiteral("The identity was not bound.")}));
                return;
            }
            respond.Send(ResultLines({QStringLiteral("1")}));
        });
}

}  // namespace Procedures
