// "KMV AV CODE", "KMV ESSO VALIDATE", "KMV INTRO MSG", "KMV AV HELP".
#include "server/CodeHash.h"
#include "server/CodeRules.h"
#include "server/Procedures.h"
#include "server/SignOnReplies.h"
#include "server/Store.h"
#include "util/ZQRHash.h"

namespace {

constexpr int MaxHandleLength = 128;
constexpr int DefaultLockAfter = 5;
constexpr int DefaultLockSeconds = 600;

const QString InvalidPair = QStringLiteral("Not a valid ACCESS CODE/VERIFY CODE pair.");
const QString TooManyAttempts =
    QStringLiteral("Too many failed sign-on attempts on this connection.");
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

void RefuseAttempt(Session& session, const Store& store, const Responder& respond,
                   const QString& reason) {
    const bool final = SignOnReplies::CountFailure(session, store);
    SendLines(respond, SignOnReplies::Refusal(final ? TooManyAttempts : reason, final));
}

struct PairCheck {
    std::optional<qint64> duz;
    bool verifyMatches = false;
};

void FinishCodePair(ServerCore& core, const Responder& respond, const PairCheck& check) {
    Session* session = respond.LiveSession();
    if (session == nullptr) {
        return;
    }
    Store& store = core.GetStore();
    const qint64 now = ServerCore::Now();
    const std::optional<UserRecord> user = check.duz ? store.User(*check.duz) : std::nullopt;
    if (!user) {
        RefuseAttempt(*session, store, respond, InvalidPair);
        return;
    }
    // A locked pair stays locked even when the codes are right.
    if (user->lockedUntil > now) {
        SendLines(respond, SignOnReplies::Refusal(SignOnReplies::Barrier(*user, now), true));
        return;
    }
    if (!check.verifyMatches) {
        store.RecordFailure(
            user->duz, store.IntSetting(QStringLiteral("lockout_failures"), DefaultLockAfter),
            now + store.IntSetting(QStringLiteral("lockout_seconds"), DefaultLockSeconds));
        RefuseAttempt(*session, store, respond, InvalidPair);
        return;
    }
    store.ClearFailures(user->duz);
    const QString barrier = SignOnReplies::Barrier(*user, now);
    if (!barrier.isEmpty()) {
        SendLines(respond, SignOnReplies::Refusal(barrier, true));
        return;
    }
    if (user->verifyExpiresAt != 0 && user->verifyExpiresAt <= now) {
        session->state = Session::State::VerifyChangeDue;
        session->duz = user->duz;
        SendLines(respond, SignOnReplies::Refusal(MustChange, false, true));
        return;
    }
    SignOnReplies::SignOn(*session, store, *user);
    SendLines(respond, SignOnReplies::Accepted(*user));
}

void CheckCodePair(ProcedureCall& call, const QString& pair) {
    const qsizetype separator = pair.indexOf(QLatin1Char(';'));
    const QString access = CodeRules::Normalized(pair.left(separator));
    const QString verify = CodeRules::Normalized(pair.mid(separator + 1));
    if (!CodeRules::IsWellFormedCode(access) || !CodeRules::IsWellFormedCode(verify)) {
        RefuseAttempt(call.session, call.core.GetStore(), call.respond, InvalidPair);
        return;
    }
    Store& store = call.core.GetStore();
    ServerCore* core = &call.core;
    Responder respond = call.respond;
    RunOffThread(
        respond,
        [access, salt = store.DatabaseSalt()] { return CodeHash::LookupKey(access, salt); },
        [core, respond, verify](const QString& accessKey) {
            if (respond.LiveSession() == nullptr) {
                return;
            }
            const std::optional<qint64> duz = core->GetStore().UserByAccessKey(accessKey);
            const std::optional<UserRecord> user = duz ? core->GetStore().User(*duz) : std::nullopt;
            const QString hash = user ? user->verifyHash : DecoyHash();
            RunOffThread(
                respond,
                [hash, verify, duz] {
                    return PairCheck{duz, CodeHash::Verify(hash, verify)};
                },
                [core, respond](const PairCheck& check) { FinishCodePair(*core, respond, check); });
        });
}

void CheckHandle(ProcedureCall& call, const QString& handle) {
    Store& store = call.core.GetStore();
    const qint64 now = ServerCore::Now();
    if (handle.isEmpty() || handle.size() > MaxHandleLength) {
        RefuseAttempt(call.session, store, call.respond, InvalidPair);
        return;
    }
    const std::optional<TokenRecord> token = store.TakeToken(
        CodeHash::TokenDigest(handle), {QStringLiteral("handoff"), QStringLiteral("ccow")}, now);
    const std::optional<UserRecord> user = token ? store.User(token->duz) : std::nullopt;
    if (!user) {
        RefuseAttempt(call.session, store, call.respond,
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
    Store& store = call.core.GetStore();
    if (call.session.SignedOn()) {
        SendLines(call.respond, SignOnReplies::Refusal(
                                    QStringLiteral("This connection is already signed on."), true));
        return;
    }
    if (call.session.failedSignOns >= store.IntSetting(QStringLiteral("signon_attempts"), 3)) {
        SendLines(call.respond, SignOnReplies::Refusal(TooManyAttempts, true));
        return;
    }
    const QString parameter = call.request.Value(0);
    // An enciphered code pair holds ";" once deciphered; anything else is a handle.
    const std::optional<QString> plain = TryDecipher(parameter);
    if (plain && plain->contains(QLatin1Char(';'))) {
        CheckCodePair(call, *plain);
    } else {
        CheckHandle(call, parameter);
    }
}

void EssoValidate(ProcedureCall& call) {
    SendLines(call.respond,
              SignOnReplies::Refusal(QStringLiteral("This server trusts no federated token"
                                                    " service, so it accepts no such token.")));
}

void IntroMsg(ProcedureCall& call) {
    QStringList lines = call.core.GetStore().Lines(QStringLiteral("intro"));
    if (!call.session.visitorRefusal.isEmpty()) {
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
    SendLines(call.respond, {help});
}

}  // namespace Procedures
