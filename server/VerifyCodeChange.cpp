// "KMV CVC": the verify-code change.
#include "linkor/server/CodeHash.h"
#include "linkor/server/CodeRules.h"
#include "linkor/server/Procedures.h"
#include "linkor/server/SignOnReplies.h"
#include "linkor/server/Store.h"
#include "linkor/util/ZQRHash.h"

namespace {

// The 64-bit type keeps the expiry sum in 64 bits; the default lifetime of 90 days comes to 90 *
// 86400 = 7776000 seconds.
constexpr qint64 SecondsPerDay = 24 * 60 * 60;
constexpr int DefaultLifetimeDays = 90;

const QString OldCodeWrong = QStringLiteral("The current verify code is not correct.");

// Carries the outcome of the hashing work back to FinishChange. When oldMatches is false, newKey
// and newHash are both left empty.
struct ChangeCheck {
    QString oldHash;  // the code the old one was checked against
    bool oldMatches = false;
    QString newKey;   // the new code as a lookup key, to tell it from the access code
    QString newHash;  // empty when the old code was wrong
};

// Here a leading "1" means failure and "0" success, the reverse of replies such as DivisionSet's.
void SendNotChanged(const Responder& respond, const QString& reason) {
    respond.Send(ResultLines({QStringLiteral("1"), reason}));
}

void FinishChange(ServerCore& core, const Responder& respond, const ChangeCheck& check) {
    Session* session = respond.LiveSession();
    if (session == nullptr) {
        return;
    }
    Store& store = core.GetStore();
    const qint64 now = ServerCore::Now();
    if (!check.oldMatches) {
        // A wrong old code counts towards the user's lockout. By default the fifth failure is the
        // limit, and the lock would end 600 seconds from now.
        store.RecordFailure(session->duz, store.IntSetting(QStringLiteral("lockout_failures"), 5),
                            now + store.IntSetting(QStringLiteral("lockout_seconds"), 600));
        SendNotChanged(respond, OldCodeWrong);
        return;
    }
    // An empty optional compares unequal to the duz, so an unknown key passes. A key that belongs
    // to another user passes as well, and the reply does not reveal that it is in use.
    if (store.UserByAccessKey(check.newKey) == session->duz) {
        SendNotChanged(respond,
                       QStringLiteral("The verify code may not be the same as the access code."));
        return;
    }
    const qint64 lifetime =
        store.IntSetting(QStringLiteral("verify_lifetime_days"), DefaultLifetimeDays);
    // The store replaces the code only if it is still the one that was checked. Of two changes
    // started from the same old code, the second therefore fails instead of overwriting the first.
    if (check.newHash.isEmpty() || !store.SetVerifyHash(session->duz, check.oldHash, check.newHash,
                                                        now + lifetime * SecondsPerDay)) {
        // SetVerifyHash returns false both for a changed code and for a failed write, so the user
        // is read again to tell them apart. A changed code means that the old one given is no
        // longer current.
        const std::optional<UserRecord> user = store.User(session->duz);
        const bool changedMeanwhile = user && user->verifyHash != check.oldHash;
        SendNotChanged(respond, changedMeanwhile
                                    ? OldCodeWrong
                                    : QStringLiteral("The server could not store the new code."));
        return;
    }
    // A session held back until its code was changed is signed on now, with the record read afresh
    // so that it includes the new code. A session already signed on is left as it is.
    if (session->state == Session::State::VerifyChangeDue) {
        if (const std::optional<UserRecord> user = store.User(session->duz)) {
            SignOnReplies::SignOn(*session, store, *user);
        }
    }
    respond.Send(
        ResultLines({QStringLiteral("0"), QStringLiteral("The verify code was changed.")}));
}

}  // namespace

namespace Procedures {

void ChangeVerifyCode(ProcedureCall& call) {
    Session& session = call.session;
    const bool mayChange = session.state == Session::State::VerifyChangeDue ||
                           (session.SignedOn() && !session.visitor);
    if (!mayChange) {
        SendNotChanged(call.respond, session.visitor
                                         ? QStringLiteral("A visitor has no verify code here.")
                                         : QStringLiteral("You are not signed on."));
        return;
    }
    const QStringList parts = call.request.Value(0).split(QLatin1Char('^'));
    if (parts.size() != 3) {
        SendNotChanged(call.respond, QStringLiteral("Three codes are needed: old, new and"
                                                    " confirmation."));
        return;
    }
    std::array<QString, 3> codes;
    for (int i = 0; i < 3; ++i) {
        const std::optional<QString> plain = TryDecipher(parts[i]);
        if (!plain) {
            SendNotChanged(call.respond, QStringLiteral("The codes are not enciphered."));
            return;
        }
        // The comparisons below and the hashing both use the normalized form, so spellings that
        // normalize alike count as the same code.
        codes[static_cast<std::size_t>(i)] = CodeRules::Normalized(*plain);
    }
    const QString& oldCode = codes[0];
    const QString& newCode = codes[1];
    if (newCode != codes[2]) {
        SendNotChanged(call.respond, QStringLiteral("The confirmation code does not match."));
        return;
    }
    if (newCode == oldCode) {
        SendNotChanged(call.respond,
                       QStringLiteral("The new code is the same as the current one."));
        return;
    }
    const QString problem = CodeRules::VerifyCodeProblem(newCode);
    if (!problem.isEmpty()) {
        SendNotChanged(call.respond, problem);
        return;
    }
    Store& store = call.core.GetStore();
    const std::optional<UserRecord> user = store.User(session.duz);
    if (!user) {
        SendNotChanged(call.respond, QStringLiteral("You are not signed on."));
        return;
    }
    // A locked user is turned away before any hashing, so codes cannot be tried through this
    // procedure during the lock.
    if (user->lockedUntil > ServerCore::Now()) {
        SendNotChanged(call.respond, SignOnReplies::Barrier(*user, ServerCore::Now()));
        return;
    }
    ServerCore* core = &call.core;
    const Responder respond = call.respond;
    // Hash and salt are read here, on the thread that owns the store, and copied into the work.
    // Capturing oldCode and newCode by value copies the strings, though both are references into
    // the local array.
    const bool admitted = core->Hashing().Enter(
        session.peerAddress, [core, respond, hash = user->verifyHash, oldCode, newCode,
                              salt = store.DatabaseSalt()](const HashGate::TicketPtr& ticket) {
            core->Hashing().Run(
                ticket, respond,
                [hash, oldCode, newCode, salt] {
                    ChangeCheck check;
                    check.oldHash = hash;
                    check.oldMatches = CodeHash::Verify(hash, oldCode);
                    // The new code is hashed only after the old one matched, which spares the cost
                    // of a hash that would be thrown away.
                    if (check.oldMatches) {
                        check.newKey = CodeHash::LookupKey(newCode, salt);
                        check.newHash = CodeHash::Hash(newCode);
                    }
                    return check;
                },
                [core, respond](const ChangeCheck& check) { FinishChange(*core, respond, check); });
        });
    // Refused entry means that the work will not run, so the reply has to be sent from here.
    if (!admitted) {
        SendNotChanged(call.respond, SignOnReplies::BusyText());
    }
}

}  // namespace Procedures
