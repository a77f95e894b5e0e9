#include "server/SignOnReplies.h"

#include "server/Session.h"
#include "server/Store.h"

namespace {
const QString Zero = QStringLiteral("0");
const QString One = QStringLiteral("1");
constexpr int DefaultAttempts = 3;
constexpr qint64 SecondsPerMinute = 60;
}  // namespace

namespace SignOnReplies {

QStringList Refusal(const QString& reason, bool final, bool expired) {
    return {Zero, final ? One : Zero, expired ? One : Zero, reason, Zero, Zero};
}

QStringList Accepted(const UserRecord& user) {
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
        const qint64 minutes = (user.lockedUntil - now + SecondsPerMinute - 1) / SecondsPerMinute;
        return QStringLiteral(
                   "This code pair is locked after repeated failed attempts; try again"
                   " in %1 minute(s).")
            .arg(minutes);
    }
    return QString();
}

void SignOn(Session& session, Store& store, const UserRecord& user) {
    session.state = Session::State::SignedOn;
    session.duz = user.duz;
    session.visitor = user.visitor;
    session.failedSignOns = 0;
    session.division.clear();
    for (const DivisionRecord& division : store.Divisions(user.duz)) {
        if (division.isDefault) {
            session.division = division.number;
        }
    }
    session.context.clear();
    session.contextProcedures.clear();
}

bool CountFailure(Session& session, const Store& store) {
    ++session.failedSignOns;
    return session.failedSignOns >=
           store.IntSetting(QStringLiteral("signon_attempts"), DefaultAttempts);
}

}  // namespace SignOnReplies
