// "KMV ESSO VALIDATE": sign-on with a federated token from the trusted token
// service, for the user that its identity is bound to.
#include "linkor/server/TokenSignOn.h"

#include <QFile>
#include <algorithm>

#include "linkor/server/Procedures.h"
#include "linkor/server/SignOnReplies.h"
#include "linkor/server/Store.h"
#include "linkor/server/sts/SamlAssertion.h"

namespace {

constexpr qint64 MaxKeyFileBytes = 4096;

void SendLines(const Responder& respond, const QStringList& lines) {
    respond.Send(ResultLines(lines));
}

// A refused token counts as a failed sign-on attempt, as a wrong code pair does.
void Refuse(ProcedureCall& call, const QString& reason) {
    // The failure is counted before the answer is built: when the count makes this one final, the
    // client is told TooManyAttempts instead of the given reason.
    const bool final = SignOnReplies::CountAttemptFailure(call.session, call.core);
    SendLines(call.respond,
              SignOnReplies::Refusal(final ? SignOnReplies::TooManyAttempts : reason, final));
}

// The pieces of the token in the order of their subscripts 0, 1, 2, ...;
// empty when the subscripts are anything else.
std::optional<QString> JoinedToken(const RequestParam& param) {
    std::vector<std::pair<int, QString>> pieces;
    for (const auto& [subscript, value] : param.entries) {
        bool ok = false;
        const int index = subscript.toInt(&ok);
        // The number is turned back into text so that each subscript has one accepted spelling:
        // "01" reads as 1 but prints as "1", so it is refused, and so is "+1".
        if (!ok || index < 0 || QString::number(index) != subscript) {
            return std::nullopt;
        }
        pieces.emplace_back(index, value);
    }
    // Sorted as numbers, since as text "10" would come before "2"; the entries may thus arrive in
    // a different order.
    std::sort(pieces.begin(), pieces.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QString token;
    // Each sorted subscript must equal its position, which rules out gaps and duplicates at once:
    // 0, 1, 3 fails at position 2, and 0, 0, 1 at position 1. No entries at all give an empty
    // text, not nullopt, and that goes on to Verify.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].first != static_cast<int>(i)) {
            return std::nullopt;
        }
        token += pieces[i].second;
    }
    return token;
}

}  // namespace

bool UseTokenServiceKey(ServerCore& core, const QString& path, QString& error) {
    QFile file(path);
    if (file.size() > MaxKeyFileBytes || !file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read the token service key %1.").arg(path);
        return false;
    }
    // Trimmed first, so that a line break at the end of the file neither becomes part of the key
    // nor counts toward the minimum length.
    const QByteArray key = file.readAll().trimmed();
    if (key.size() < SamlAssertion::MinimumKeyBytes) {
        error = QStringLiteral("The token service key %1 holds fewer than %2 bytes.")
                    .arg(path)
                    .arg(SamlAssertion::MinimumKeyBytes);
        return false;
    }
    core.SetTokenServiceKey(key);
    return true;
}

namespace Procedures {

// Each check that fails answers and returns, so a call gets one reply. The refusals through Refuse
// count as failed attempts; those sent directly, for a missing key, a blocked session, an
// unrecorded token or a barred user, do not.
void EssoValidate(ProcedureCall& call) {
    if (call.core.TokenServiceKey().isEmpty()) {
        SendLines(call.respond,
                  SignOnReplies::Refusal(QStringLiteral("This server trusts no federated token"
                                                        " service, so it accepts no such token.")));
        return;
    }
    if (const QString refusal = SignOnReplies::AttemptRefusal(call.session, call.core);
        !refusal.isEmpty()) {
        SendLines(call.respond, SignOnReplies::Refusal(refusal, true));
        return;
    }
    const std::optional<QString> token =
        call.request.params.empty() ? std::nullopt : JoinedToken(call.request.params.front());
    if (!token) {
        Refuse(call, QStringLiteral("The token did not come in numbered pieces."));
        return;
    }
    const qint64 now = ServerCore::Now();
    QString reason;
    const std::optional<SamlAssertion::Verified> verified =
        SamlAssertion::Verify(*token, call.core.TokenServiceKey(), now, reason);
    if (!verified) {
        Refuse(call, reason);
        return;
    }
    // Each token signs on once: a copy taken off the wire is worth nothing.
    // It could be presented until its end plus the skew allowed for clocks.
    Store& store = call.core.GetStore();
    // Recorded only after Verify has passed, since the id and the end time come from the verified
    // token. From here on the token is spent: if a later step refuses, sending the same token
    // again ends in Again.
    switch (store.RecordTokenUse(verified->id,
                                 verified->notOnOrAfter + SamlAssertion::ClockSkewSeconds, now)) {
        case Store::TokenUse::First:
            break;
        case Store::TokenUse::Again:
            Refuse(call, QStringLiteral("This token has been used already."));
            return;
        case Store::TokenUse::Unrecorded:
            SendLines(call.respond,
                      SignOnReplies::Refusal(QStringLiteral("The server cannot record the use of "
                                                            "your token just now; try again.")));
            return;
    }
    const std::optional<qint64> duz = store.BoundUser(verified->identity.secid);
    // An identity without a binding and a binding to a user that is not in the store end alike,
    // with no user.
    const std::optional<UserRecord> user = duz ? store.User(*duz) : std::nullopt;
    if (!user) {
        Refuse(call, QStringLiteral("Your federated identity is not bound to a user of this "
                                    "server yet; sign on with your codes once to bind it."));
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

}  // namespace Procedures
