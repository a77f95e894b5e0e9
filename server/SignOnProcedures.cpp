// "KMV AV CODE", "KMV INTRO MSG", "KMV AV HELP".
#include "linkor/server/CodeHash.h"
#include "linkor/server/CodeRules.h"
#include "linkor/server/Procedures.h"
#include "linkor/server/SignOnReplies.h"
#include "linkor/server/Store.h"
#include "linkor/util/ZQRHash.h"

namespace {

constexpr int MaxHandleLength = 128;
constexpr int DefaultLockAfter = 5;
constexpr int DefaultLockSeconds = 600;

const QString InvalidPair = QStringLiteral("Not a valid ACCESS CODE/VERIFY CODE pair.");
const QString MustChange = QStringLiteral("VERIFY CODE must be changed before continued use.");

// A fixed hash to check against when the access code is unknown, so that an
// unknown code costs as long as a wrong verify code.
const QString& DecoyHash() {
    static const QString hash = CodeHash::Hash(QStringLiteral("decoy"));
    return hash;
}

void SendLines(const Responder& respond, const QStringList& lines) {
    respond.Send(ResultLines(lines));
}

// Counts first, because the answer depends on the count: the failure that uses up the connection's
// attempts sends TooManyAttempts with the give-up line set, in place of the given reason. With a
// limit of 3, two failures send the reason and the third the final text.
void RefuseAttempt(Session& session, ServerCore& core, const Responder& respond,
                   const QString& reason) {
    const bool final = SignOnReplies::CountAttemptFailure(session, core);
    SendLines(respond,
              SignOnReplies::Refusal(final ? SignOnReplies::TooManyAttempts : reason, final));
}

// What the two hashing steps of HashCodePair hand to FinishCodePair. The access key is kept even
// when no user has it, since failures are counted by key; duz is empty then.
struct PairCheck {
    QString accessKey;
    std::optional<qint64> duz;
    bool verifyMatches = false;
};

// Whether or not a user has the access code, a wrong pair is answered and
// counted the same way, after the same work: the answer goes out before the
// failure is written, so the write's time says nothing either.
void FinishCodePair(ServerCore& core, const Responder& respond, const PairCheck& check) {
    Session* session = respond.LiveSession();
    if (session == nullptr) {
        return;
    }
    Store& store = core.GetStore();
    const qint64 now = ServerCore::Now();
    // Read again after the hashing, so a lock or a withdrawn permission that arrived meanwhile
    // takes effect.
    const std::optional<UserRecord> user = check.duz ? store.User(*check.duz) : std::nullopt;
    // A locked code stays locked even when the pair is right.
    const qint64 lockedUntil =
        qMax(store.AccessLockedUntil(check.accessKey), user ? user->lockedUntil : 0);
    // A locked pair is answered without counting, so trying during the lock does not lengthen it.
    if (lockedUntil > now) {
        SendLines(respond,
                  SignOnReplies::Refusal(SignOnReplies::LockedText(lockedUntil, now), true));
        return;
    }
    if (!user || !check.verifyMatches) {
        RefuseAttempt(*session, core, respond, InvalidPair);
        store.RecordAccessFailure(
            check.accessKey, store.IntSetting(QStringLiteral("lockout_failures"), DefaultLockAfter),
            store.IntSetting(QStringLiteral("lockout_seconds"), DefaultLockSeconds), now);
        return;
    }
    // A right pair wipes both counts, even if the barrier or an expired verify code still holds
    // the user back below.
    store.ClearFailures(user->duz);
    store.ClearAccessFailures(check.accessKey);
    // This same record has passed the lock test above, so what the barrier can still find is a
    // user who may not sign on.
    const QString barrier = SignOnReplies::Barrier(*user, now);
    if (!barrier.isEmpty()) {
        SendLines(respond, SignOnReplies::Refusal(barrier, true));
        return;
    }
    // An expiry of 0 means the verify code does not expire. Otherwise the user is known but not
    // signed on: the session keeps the number and the state VerifyChangeDue, and the answer is not
    // final.
    if (user->verifyExpiresAt != 0 && user->verifyExpiresAt <= now) {
        session->state = Session::State::VerifyChangeDue;
        session->duz = user->duz;
        SendLines(respond, SignOnReplies::Refusal(MustChange, false, true));
        return;
    }
    SignOnReplies::SignOn(*session, store, *user);
    SendLines(respond, SignOnReplies::Accepted(*user));
}

// Hashes twice under one ticket, so a pair is admitted once: first the access code into its lookup
// key, then the verify code against the stored hash. The user lookup sits between them, in the
// completion step of the first.
void HashCodePair(ServerCore* core, const Responder& respond, const HashGate::TicketPtr& ticket,
                  const QString& access, const QString& verify) {
    core->Hashing().Run(
        ticket, respond,
        [access, salt = core->GetStore().DatabaseSalt()] {
            return CodeHash::LookupKey(access, salt);
        },
        [core, respond, ticket, verify](const QString& accessKey) {
            const std::optional<qint64> duz = core->GetStore().UserByAccessKey(accessKey);
            const std::optional<UserRecord> user = duz ? core->GetStore().User(*duz) : std::nullopt;
            const QString hash = user ? user->verifyHash : DecoyHash();
            core->Hashing().Run(
                ticket, respond,
                [accessKey, hash, verify, duz] {
                    return PairCheck{accessKey, duz, CodeHash::Verify(hash, verify)};
                },
                [core, respond](const PairCheck& check) { FinishCodePair(*core, respond, check); });
        });
}

void CheckCodePair(ProcedureCall& call, const QString& pair) {
    // Splits at the first ";", which AvCode has made sure is there: "ab;cd;e" gives "ab" and
    // "cd;e". Without one, indexOf's -1 would make both parts the whole text.
    const qsizetype separator = pair.indexOf(QLatin1Char(';'));
    const QString access = CodeRules::Normalized(pair.left(separator));
    const QString verify = CodeRules::Normalized(pair.mid(separator + 1));
    if (!CodeRules::IsWellFormedCode(access) || !CodeRules::IsWellFormedCode(verify)) {
        RefuseAttempt(call.session, call.core, call.respond, InvalidPair);
        return;
    }
    // Copied out of the call, so that the lambda holds no reference to it and may run after AvCode
    // has returned.
    ServerCore* core = &call.core;
    const Responder respond = call.respond;
    const bool admitted =
        core->Hashing().Enter(call.session.peerAddress,
                              [core, respond, access, verify](const HashGate::TicketPtr& ticket) {
                                  HashCodePair(core, respond, ticket, access, verify);
                              });
    // Being turned away for lack of room is not a failed attempt: nothing is counted and the
    // answer is not final.
    if (!admitted) {
        SendLines(call.respond, SignOnReplies::Refusal(SignOnReplies::BusyText()));
    }
}

void CheckHandle(ProcedureCall& call, const QString& handle) {
    Store& store = call.core.GetStore();
    const qint64 now = ServerCore::Now();
    if (handle.isEmpty() || handle.size() > MaxHandleLength) {
        RefuseAttempt(call.session, call.core, call.respond, InvalidPair);
        return;
    }
    // A single-use token is spent at this point, so a user stopped by the barrier below needs a
    // new handle.
    const std::optional<TokenRecord> token = store.TakeToken(
        CodeHash::TokenDigest(handle), {QStringLiteral("handoff"), QStringLiteral("ccow")}, now);
    const std::optional<UserRecord> user = token ? store.User(token->duz) : std::nullopt;
    if (!user) {
        RefuseAttempt(call.session, call.core, call.respond,
                      QStringLiteral("Not a valid application handle, or it has expired."));
        return;
    }
    const QString barrier = SignOnReplies::Barrier(*user, now);
    if (!barrier.isEmpty()) {
        SendLines(call.respond, SignOnReplies::Refusal(barrier, true));
        return;
    }
    SignOnReplies::SignOn(call.session, store, *user);
    SendLines(call.respond, SignOnReplies::Accepted(*user));
}

}  // namespace

namespace Procedures {

void AvCode(ProcedureCall& call) {
    if (const QString refusal = SignOnReplies::AttemptRefusal(call.session, call.core);
        !refusal.isEmpty()) {
        SendLines(call.respond, SignOnReplies::Refusal(refusal, true));
        return;
    }
    const QString parameter = call.request.Value(0);
    // An enciphered code pair holds ";" once deciphered; anything else is a handle.
    const std::optional<QString> plain = TryDecipher(parameter);
    if (plain && plain->contains(QLatin1Char(';'))) {
        CheckCodePair(call, *plain);
    } else {
        // The raw parameter goes on, not the deciphered text, because the digest is taken of the
        // handle as it was sent.
        CheckHandle(call, parameter);
    }
}

void IntroMsg(ProcedureCall& call) {
    QStringList lines = call.core.GetStore().Lines(QStringLiteral("intro"));
    if (!call.session.visitorRefusal.isEmpty()) {
        // The later prepend ends up on top: the refusal, a blank line, then the intro text.
        lines.prepend(QString());
        lines.prepend(
            QStringLiteral("Visitor sign-on was refused: %1").arg(call.session.visitorRefusal));
    }
    SendLines(call.respond, lines);
}

void AvHelp(ProcedureCall& call) {
    QString help = call.core.GetStore().Setting(QStringLiteral("verify_help"));
    if (help.isEmpty()) {
        help = CodeRules::RulesText();
    }
    // The client reads one line.
    help.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Each character was replaced on its own, so a CR LF pair leaves two spaces.
    SendLines(call.respond, {help});
}

}  // namespace Procedures
