// Hand-off, shared-context and visitor tokens, and the check that another
// server makes of a visitor token.
#include "linkor/server/CodeHash.h"
#include "linkor/server/Procedures.h"
#include "linkor/server/SignOnReplies.h"
#include "linkor/server/Store.h"
#include "linkor/util/ZQRHash.h"

namespace {

// Sixteen random bytes become 32 hex digits, so an issued token is 3 + 32 = 35 characters long,
// well inside MaxTokenLength.
constexpr int TokenBytes = 16;
constexpr int MaxTokenLength = 128;
constexpr int MaxSecretLength = 256;

const QString Handoff = QStringLiteral("handoff");
const QString Ccow = QStringLiteral("ccow");
const QString Visitor = QStringLiteral("visitor");

// A random token, stored by its digest only.
QString IssueToken(Store& store, const QString& purpose, qint64 duz, int lifetimeSeconds,
                   bool singleUse) {
    const QString token = QStringLiteral("ZQR") +
                          QString::fromLatin1(CodeHash::RandomBytes(TokenBytes).toHex().toUpper());
    const TokenRecord record{purpose, duz, ServerCore::Now() + lifetimeSeconds, singleUse};
    // A token that was not stored could not be redeemed, so an empty string is returned instead,
    // and the callers send it on as an empty first line.
    if (!store.AddToken(CodeHash::TokenDigest(token), record)) {
        return QString();
    }
    return token;
}

void RefuseCheck(ProcedureCall& call, const QString& reason) {
    SignOnReplies::CountFailure(call.session, call.core.GetStore());
    call.respond.Send(ResultLines({QStringLiteral("0"), reason}));
}

// Runs once the secret has been checked off the thread. The connection may have closed by then, so
// the session is looked up again rather than carried along.
void FinishVisitorCheck(ServerCore& core, const Responder& respond, const QString& token,
                        bool peerKnown) {
    Session* session = respond.LiveSession();
    if (session == nullptr) {
        return;
    }
    Store& store = core.GetStore();
    // This comes before TakeToken because taking a single-use token deletes it: an asking server
    // with a wrong secret must not use up the visitor's token.
    if (!peerKnown) {
        SignOnReplies::CountFailure(*session, store);
        respond.Send(ResultLines(
            {QStringLiteral("0"), QStringLiteral("This server does not know the asking server.")}));
        return;
    }
    // Naming the purpose keeps a hand-off or shared-context token from passing as a visitor token.
    const std::optional<TokenRecord> record =
        store.TakeToken(CodeHash::TokenDigest(token), {Visitor}, ServerCore::Now());
    const std::optional<UserRecord> user = record ? store.User(record->duz) : std::nullopt;
    if (!user) {
        respond.Send(ResultLines(
            {QStringLiteral("0"), QStringLiteral("The visitor token is not genuine, was used"
                                                 " already or has expired.")}));
        return;
    }
    // VisitorCheck::OnReply reads these lines by position, 1 to 6 after the leading "1", and
    // rejects an empty duz or domain, so the order must stay in step with it.
    respond.Send(ResultLines({QStringLiteral("1"), QString::number(user->duz), user->name,
                              user->standardName, user->title, user->zeid,
                              store.Setting(QStringLiteral("domain"))}));
}

}  // namespace

namespace Procedures {

void GetToken(ProcedureCall& call) {
    Store& store = call.core.GetStore();
    call.respond.Send(ResultLines(
        {IssueToken(store, Handoff, call.session.duz,
                    store.IntSetting(QStringLiteral("handoff_token_seconds"), 120), true)}));
}

void GetCcowToken(ProcedureCall& call) {
    Store& store = call.core.GetStore();
    // Every application of the desktop may sign on with it while it lasts.
    const QString token =
        IssueToken(store, Ccow, call.session.duz,
                   store.IntSetting(QStringLiteral("ccow_token_seconds"), 3600), false);
    // For user 42 in a domain named EXAMPLE this is "42^EXAMPLE".
    const QString logon = QString::number(call.session.duz) + QLatin1Char('^') +
                          store.Setting(QStringLiteral("domain"));
    call.respond.Send(ResultLines({token, logon}));
}

void CcowVaultParam(ProcedureCall& call) {
    const QStringList parts = call.core.GetStore().Lines(QStringLiteral("ccow_passcode"));
    // value() yields an empty string for an absent line, so the reply has two lines even when the
    // setting holds fewer.
    call.respond.Send(ResultLines({parts.value(0), parts.value(1)}));
}

void SetVisitor(ProcedureCall& call) {
    Store& store = call.core.GetStore();
    // A visitor here cannot pass itself on, and a server may issue none.
    if (call.session.visitor || store.Setting(QStringLiteral("issue_visitor_tokens")) != "1") {
        call.respond.Send(ResultLines({QString()}));
        return;
    }
    call.respond.Send(ResultLines(
        {IssueToken(store, Visitor, call.session.duz,
                    store.IntSetting(QStringLiteral("visitor_token_seconds"), 600), true)}));
}

void VisitorValidate(ProcedureCall& call) {
    Store& store = call.core.GetStore();
    // With the default of 3, a session at 0, 1 or 2 failures goes on, and one at 3 is refused
    // before anything is deciphered.
    if (call.session.failedSignOns >= store.IntSetting(QStringLiteral("signon_attempts"), 3)) {
        call.respond.Send(ResultLines(
            {QStringLiteral("0"), QStringLiteral("Too many failed checks on this connection.")}));
        return;
    }
    const std::optional<QString> token = TryDecipher(call.request.Value(0));
    const std::optional<QString> secret = TryDecipher(call.request.Value(1));
    if (!token || !secret || token->isEmpty() || token->size() > MaxTokenLength ||
        secret->size() > MaxSecretLength) {
        RefuseCheck(call, QStringLiteral("The check needs an enciphered token and secret."));
        return;
    }
    // The check finishes after this function has returned, so the callbacks hold copies and the
    // core pointer, not `call`. The hashes are read here because a Store belongs to one thread.
    ServerCore* core = &call.core;
    const Responder respond = call.respond;
    RunOffThread(
        respond,
        [hashes = store.PeerSecretHashes(), secret = *secret] {
            bool known = false;
            for (const QString& hash : hashes) {
                // Verify stands left of `||` so that it runs for each hash, even after a match;
                // the amount of work then does not depend on which peer matched.
                known = CodeHash::Verify(hash, secret) || known;
            }
            return known;
        },
        [core, respond, token = *token](bool known) {
            FinishVisitorCheck(*core, respond, token, known);
        });
}

}  // namespace Procedures
