/*
 * Builds the line-by-line answers to sign-on requests and keeps the counts that decide when a
 * connection must stop trying. CountAttemptFailure counts a failure for the client address and on
 * the session; AttemptRefusal consults both before the next attempt, and SignOn resets the
 * session's count alone. Limits are read from the store's settings at each use, with the constants
 * here as fallbacks.
 */
#include "linkor/server/SignOnReplies.h"

#include "linkor/server/ServerCore.h"
#include "linkor/server/Session.h"
#include "linkor/server/Store.h"

namespace {
const QString Zero = QStringLiteral("0");
const QString One = QStringLiteral("1");
constexpr int DefaultAttempts = 3;
constexpr int DefaultAddressFailures = 20;
constexpr int DefaultLockSeconds = 600;
constexpr qint64 SecondsPerMinute = 60;
}  // namespace

namespace SignOnReplies {

QStringList Refusal(const QString& reason, bool final, bool expired) {
    return {Zero, final ? One : Zero, expired ? One : Zero, reason, Zero, Zero};
}

QStringList Accepted(const UserRecord& user) {
    // User 12 with a two-line message gives "12", "0", "0", "", "0", "2" and then the two lines,
    // so the count must match what is appended.
    QStringList lines = {QString::number(user.duz),           Zero, Zero, QString(), Zero,
                         QString::number(user.message.size())};
    lines.append(user.message);
    return lines;
}

QString Barrier(const UserRecord& user, qint64 now) {
    if (!user.maySignOn) {
        return QStringLiteral("Sign-on is not permitted for this user. Ask your system manager.");
    }
    if (user.lockedUntil > now) {
        return LockedText(user.lockedUntil, now);
    }
    return QString();
}

QString LockedText(qint64 until, qint64 now) {
    // Rounds up, so the text does not promise 0 minutes while a lock still runs: 1 to 60 seconds
    // left give 1, and 61 give (61 + 59) / 60 = 2. Callers come here with until later than now.
    const qint64 minutes = (until - now + SecondsPerMinute - 1) / SecondsPerMinute;
    return QStringLiteral(
               "This code pair is locked after repeated failed attempts; try again"
               " in %1 minute(s).")
        .arg(minutes);
}

QString BusyText() {
    return QStringLiteral(
        "Too many sign-on attempts from this address at once; try again in 1 minute(s).");
}

// The result speaks for the connection alone. A lock-out of the address shows at the next attempt,
// through AttemptBarrier.
bool CountAttemptFailure(Session& session, ServerCore& core) {
    const Store& store = core.GetStore();
    core.Lockout().RecordFailure(
        session.peerAddress, ServerCore::Now(),
        store.IntSetting(QStringLiteral("address_lockout_failures"), DefaultAddressFailures),
        store.IntSetting(QStringLiteral("lockout_seconds"), DefaultLockSeconds));
    return CountFailure(session, store);
}

QString AttemptBarrier(const Session& session, ServerCore& core) {
    if (session.failedSignOns >=
        core.GetStore().IntSetting(QStringLiteral("signon_attempts"), DefaultAttempts)) {
        return TooManyAttempts;
    }
    const qint64 now = ServerCore::Now();
    const qint64 seconds = core.Lockout().LockedFor(session.peerAddress, now);
    if (seconds > 0) {
        return QStringLiteral(
                   "Too many failed sign-on attempts from this address; try again in %1"
                   " minute(s).")
            .arg((seconds + SecondsPerMinute - 1) / SecondsPerMinute);
    }
    return QString();
}

QString AttemptRefusal(const Session& session, ServerCore& core) {
    if (session.SignedOn()) {
        return QStringLiteral("This connection is already signed on.");
    }
    return AttemptBarrier(session, core);
}

void SignOn(Session& session, Store& store, const UserRecord& user) {
    session.state = Session::State::SignedOn;
    session.duz = user.duz;
    session.visitor = user.visitor;
    session.failedSignOns = 0;
    session.division.clear();
    // With no default division the field stays empty; with several, the last one in the store's
    // order wins.
    for (const DivisionRecord& division : store.Divisions(user.duz)) {
        if (division.isDefault) {
            session.division = division.number;
        }
    }
    // A context opened before this sign-on must not carry its procedures over to the new user.
    session.context.clear();
    session.contextProcedures.clear();
}

bool CountFailure(Session& session, const Store& store) {
    ++session.failedSignOns;
    return session.failedSignOns >=
           store.IntSetting(QStringLiteral("signon_attempts"), DefaultAttempts);
}

}  // namespace SignOnReplies
