// "KMV SIGNON SETUP", with the visitor sign-on by security phrase.
#include "linkor/server/CodeHash.h"
#include "linkor/server/Procedures.h"
#include "linkor/server/SignOnReplies.h"
#include "linkor/server/Store.h"
#include "linkor/server/VisitorCheck.h"
#include "linkor/util/ZQRHash.h"
#include "linkor/wire/ServerProcedures.h"

namespace {

// Both limits count QString characters and are checked before any hashing starts, so an oversized
// phrase costs no hash work.
constexpr int MaxKeyPhraseLength = 128;
constexpr int MaxSecondPartLength = 256;

// The order of these eight lines is the reply format, since a client finds each value by its
// position. The sixth is "1" only for a signed-on visitor; someone signed on any other way gets
// "0", like a session not signed on. A new value cannot simply be added at the end: AnswerSetup
// puts the refusal there as a ninth line.
QStringList SetupLines(const Session& session, const Store& store) {
    const QString one = QStringLiteral("1");
    const QString zero = QStringLiteral("0");
    return {store.Setting(QStringLiteral("server_name"), QStringLiteral("QVN SAMPLE SERVER")),
            store.Setting(QStringLiteral("volume"), QStringLiteral("QVN")),
            store.Setting(QStringLiteral("uci"), QStringLiteral("QVN")),
            session.peerAddress,
            store.Setting(QStringLiteral("signon_attempts"), QStringLiteral("3")),
            session.SignedOn() && session.visitor ? one : zero,
            store.Setting(QStringLiteral("domain")),
            store.Setting(QStringLiteral("production")) == one ? one : zero};
}

// Ends each path of this procedure, at once or from a later callback. The session is looked up
// anew because it may have gone while a hash or a remote check was running; then nothing is sent.
void AnswerSetup(ServerCore& core, const Responder& respond) {
    if (Session* session = respond.LiveSession()) {
        QStringList lines = SetupLines(*session, core.GetStore());
        // The refusal is stored in the session rather than passed in, so a later plain setup call
        // can report it again. A signed-on session does not report it.
        if (!session->SignedOn() && !session->visitorRefusal.isEmpty()) {
            lines.append(session->visitorRefusal);
        }
        respond.Send(ResultLines(lines));
    }
}

// `guess`: the phrase was wrong (not the server failing), so it counts
// with the code-pair attempts of the connection and its client address.
void RefuseVisitor(ServerCore& core, const Responder& respond, const QString& reason,
                   bool guess = true) {
    if (Session* session = respond.LiveSession()) {
        // With `guess` false the && stops before the count, so a busy server or a failed store
        // costs the client no attempt. When the count says this was the last attempt, that text
        // replaces the specific reason.
        const bool final = guess && SignOnReplies::CountAttemptFailure(*session, core);
        session->visitorRefusal = final ? SignOnReplies::TooManyAttempts : reason;
        AnswerSetup(core, respond);
    }
}

// Both kinds of phrase check end here once they succeed. `origin` tells the store where the
// visitor comes from, and its form differs between the two callers.
void SignOnVisitor(ServerCore& core, const Responder& respond, const RemoteApplication& app,
                   const QString& origin, const VisitorIdentity& identity) {
    Session* session = respond.LiveSession();
    if (session == nullptr) {
        return;
    }
    Store& store = core.GetStore();
    const std::optional<qint64> duz = store.UpsertVisitor(origin, identity);
    // Read back from the store, so the sign-on uses the record as stored. A failed upsert and a
    // failed read take the same refusal, which is not counted as an attempt.
    const std::optional<UserRecord> user = duz ? store.User(*duz) : std::nullopt;
    if (!user) {
        RefuseVisitor(core, respond, QStringLiteral("The visitor could not be recorded."), false);
        return;
    }
    // Granted at every sign-on, so a context added to the application later reaches visitors
    // already recorded. The reply goes out last, when the grants are in place.
    for (const QString& context : app.contexts) {
        store.GrantContext(user->duz, context);
    }
    SignOnReplies::SignOn(*session, store, *user);
    session->visitorRefusal.clear();
    AnswerSetup(core, respond);
}

// Checks a phrase whose second part is a fixed secret of the application. It runs under the ticket
// already held for the key phrase hash, so it does not enter the gate a second time.
void CheckFixedPart(ServerCore& core, const Responder& respond, const HashGate::TicketPtr& ticket,
                    const RemoteApplication& app, const QString& secondPart) {
    core.Hashing().Run(
        ticket, respond,
        [hash = app.fixedPartHash, secondPart] { return CodeHash::Verify(hash, secondPart); },
        [&core, respond, app](bool matches) {
            if (!matches) {
                RefuseVisitor(core, respond,
                              QStringLiteral("The security phrase is not valid for this server."));
                return;
            }
            // The identity comes from the application's record, not from the caller: everyone who
            // uses this phrase signs on with the same name and the same origin.
            VisitorIdentity identity;
            identity.name = app.visitorName;
            identity.standardName = app.visitorName;
            identity.title = QStringLiteral("VISITOR");
            SignOnVisitor(core, respond, app, QStringLiteral("application^") + app.name, identity);
        });
}

// Checks a phrase whose second part is a token, by asking the application's authenticating server.
// The respond owner is the parent of the check, so if the owner goes first, the callback is not
// called.
void CheckToken(ServerCore& core, const Responder& respond, const RemoteApplication& app,
                const QString& token) {
    // Filled by position: the values must stay in the order in which VisitorCheck::Request
    // declares its members.
    VisitorCheck::Request request{app.authHost,   app.authPort,         token,
                                  app.peerSecret, core.PeerTimeoutMs(), core.PeerTlsAuthorities()};
    VisitorCheck::Start(request, respond.Owner(),
                        [&core, respond, app](const std::optional<VisitorIdentity>& identity,
                                              const QString& reason) {
                            if (!identity) {
                                RefuseVisitor(core, respond, reason);
                                return;
                            }
                            // The domain keeps equal numbers from different servers apart: domain
                            // "A" with duz "12" gives "A^12", domain "B" gives "B^12".
                            SignOnVisitor(core, respond, app,
                                          identity->domain + QLatin1Char('^') + identity->duz,
                                          *identity);
                        });
}

void SignOnByPhrase(ProcedureCall& call, const QString& enciphered) {
    // Asked before the phrase is even deciphered. An attempt turned away here is not counted
    // again.
    const QString barrier = SignOnReplies::AttemptBarrier(call.session, call.core);
    if (!barrier.isEmpty()) {
        RefuseVisitor(call.core, call.respond, barrier, false);
        return;
    }
    const std::optional<QString> phrase = TryDecipher(enciphered);
    // One test covers three cases: a phrase that cannot be deciphered and one without a caret both
    // give -1, and an empty key phrase gives 0. Only the first caret divides: "ALPHA^xyz^1" gives
    // the key phrase "ALPHA" and the second part "xyz^1".
    const qsizetype caret = phrase ? phrase->indexOf(QLatin1Char('^')) : -1;
    if (caret <= 0) {
        RefuseVisitor(call.core, call.respond,
                      QStringLiteral("The security phrase is not a key phrase and a token."));
        return;
    }
    const QString keyPhrase = phrase->left(caret);
    const QString secondPart = phrase->mid(caret + 1);
    // The text is the same as for an unknown key phrase or a wrong fixed part, so the reply does
    // not tell which check failed.
    if (keyPhrase.size() > MaxKeyPhraseLength || secondPart.isEmpty() ||
        secondPart.size() > MaxSecondPartLength) {
        RefuseVisitor(call.core, call.respond,
                      QStringLiteral("The security phrase is not valid for this server."));
        return;
    }
    // The callbacks below can run after this call has returned, so they hold the core's pointer
    // and a copy of the responder, never `call` itself.
    ServerCore* core = &call.core;
    const Responder respond = call.respond;
    const bool admitted = core->Hashing().Enter(
        call.session.peerAddress,
        [core, respond, keyPhrase, secondPart](const HashGate::TicketPtr& ticket) {
            // The salt is read while the lambda is built, so the hashing itself needs no store.
            // The result callback keeps the ticket because CheckFixedPart may need it for a second
            // hash.
            core->Hashing().Run(
                ticket, respond,
                [keyPhrase, salt = core->GetStore().DatabaseSalt()] {
                    return CodeHash::LookupKey(keyPhrase, salt);
                },
                [core, respond, ticket, secondPart](const QString& phraseKey) {
                    const std::optional<RemoteApplication> app =
                        core->GetStore().RemoteApplicationByPhraseKey(phraseKey);
                    if (!app) {
                        RefuseVisitor(*core, respond,
                                      QStringLiteral("The security phrase is not valid for this"
                                                     " server."));
                    } else if (!app->fixedPartHash.isEmpty()) {
                        CheckFixedPart(*core, respond, ticket, *app, secondPart);
                    } else {
                        CheckToken(*core, respond, *app, secondPart);
                    }
                });
        });
    // The gate did not take the request, so its callback will not answer; the refusal is sent here
    // and not counted.
    if (!admitted) {
        RefuseVisitor(call.core, call.respond, SignOnReplies::BusyText(), false);
    }
}

}  // namespace

namespace Procedures {

// A phrase sent by a session already signed on is not checked: it gets the plain answer, and the
// present sign-on stays as it is.
void SignonSetup(ProcedureCall& call) {
    const QString parameter = call.request.Value(0);
    if (parameter.startsWith(VisitorPhrasePrefix) && !call.session.SignedOn()) {
        SignOnByPhrase(call, parameter.mid(VisitorPhrasePrefix.size()));
        return;
    }
    // Otherwise parameter 0 is empty or the caller's enciphered account
    // identifier, which this server does not use.
    AnswerSetup(call.core, call.respond);
}

}  // namespace Procedures
