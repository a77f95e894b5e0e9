// The store's users: their codes, failed attempts, lock-outs and divisions.
#include "linkor/server/Store.h"

#include <QSqlQuery>
#include <QVariant>

#include "linkor/server/StoreSql.h"

using StoreSql::LineSeparator;
using StoreSql::Prepared;

namespace {

// Reads by position 0 to 14, so the select list in User and these numbers must change together.
UserRecord UserFromRow(const QSqlQuery& q) {
    UserRecord user;
    user.duz = q.value(0).toLongLong();
    user.verifyHash = q.value(1).toString();
    user.verifyExpiresAt = q.value(2).toLongLong();
    user.maySignOn = q.value(3).toInt() != 0;
    user.name = q.value(4).toString();
    user.standardName = q.value(5).toString();
    user.title = q.value(6).toString();
    user.serviceSection = q.value(7).toString();
    user.language = q.value(8).toString();
    user.dtime = q.value(9).toString();
    user.zeid = q.value(10).toString();
    const QString message = q.value(11).toString();
    // Splitting empty text would give one empty line, so no message becomes an empty list.
    user.message = message.isEmpty() ? QStringList() : message.split(LineSeparator);
    user.failures = q.value(12).toInt();
    user.lockedUntil = q.value(13).toLongLong();
    // No column of its own holds this: UpsertVisitor fills visitor_origin, and AddUser leaves it
    // NULL.
    user.visitor = !q.value(14).isNull();
    return user;
}

}  // namespace

// An unknown key and a failed query look the same to the caller.
std::optional<qint64> Store::UserByAccessKey(const QString& accessKey) const {
    QSqlQuery q = Prepared(db_, QStringLiteral("SELECT duz FROM users WHERE access_key = ?"));
    q.addBindValue(accessKey);
    if (q.exec() && q.next()) {
        return q.value(0).toLongLong();
    }
    return std::nullopt;
}

std::optional<UserRecord> Store::User(qint64 duz) const {
    QSqlQuery q = Prepared(
        db_, QStringLiteral("SELECT duz, verify_hash, verify_expires, may_sign_on, name,"
                            " standard_name, title, service_section, language, dtime, zeid,"
                            " message, failures, locked_until, visitor_origin"
                            " FROM users WHERE duz = ?"));
    q.addBindValue(duz);
    if (q.exec() && q.next()) {
        return UserFromRow(q);
    }
    return std::nullopt;
}

// The caller chooses the duz; one already taken, or a stored access key, makes the insert fail.
// The columns not named start from the schema: no failures, no lock, and no visitor origin.
bool Store::AddUser(const UserRecord& user, const QString& accessKey) {
    QSqlQuery q = Prepared(
        db_, QStringLiteral("INSERT INTO users (duz, access_key, verify_hash, verify_expires,"
                            " may_sign_on, name, standard_name, title, service_section,"
                            " language, dtime, zeid, message)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(user.duz);
    q.addBindValue(accessKey);
    q.addBindValue(user.verifyHash);
    q.addBindValue(user.verifyExpiresAt);
    q.addBindValue(user.maySignOn ? 1 : 0);
    q.addBindValue(user.name);
    q.addBindValue(user.standardName);
    q.addBindValue(user.title);
    q.addBindValue(user.serviceSection);
    q.addBindValue(user.language);
    q.addBindValue(user.dtime);
    q.addBindValue(user.zeid);
    q.addBindValue(user.message.join(LineSeparator));
    return q.exec();
}

// One statement, so that two first visits of one identity at once (on two
// threads) make one visitor, not a refusal of the second.
std::optional<qint64> Store::UpsertVisitor(const QString& origin, const VisitorIdentity& identity) {
    // A first visit leaves out duz, and SQLite assigns one because the column is the integer
    // primary key. A later visit updates the name, title and zeid but keeps the duz, so divisions,
    // grants and bindings stored under it still apply. RETURNING gives the duz either way. The
    // access key stays NULL, which the UNIQUE column allows for many rows.
    QSqlQuery upsert = Prepared(
        db_, QStringLiteral("INSERT INTO users (name, standard_name, title, service_section,"
                            " zeid, visitor_origin) VALUES (?, ?, ?, 'VISITOR', ?, ?)"
                            " ON CONFLICT (visitor_origin) DO UPDATE SET name = excluded.name,"
                            " standard_name = excluded.standard_name, title = excluded.title,"
                            " zeid = excluded.zeid RETURNING duz"));
    upsert.addBindValue(identity.name);
    upsert.addBindValue(identity.standardName);
    upsert.addBindValue(identity.title);
    upsert.addBindValue(identity.zeid);
    upsert.addBindValue(origin);
    if (!upsert.exec() || !upsert.next()) {
        return std::nullopt;
    }
    return upsert.value(0).toLongLong();
}

// Adding in SQL counts two failures at once as two. The right-hand sides see the row as it was,
// hence failures + 1 in the test as well. With lockAfter 3, a stored 1 becomes 2 and the lock
// stays as it was; a stored 2 becomes 3 and sets lockUntil. Each further failure sets the lock
// anew until ClearFailures.
void Store::RecordFailure(qint64 duz, int lockAfter, qint64 lockUntil) {
    QSqlQuery q = Prepared(
        db_, QStringLiteral("UPDATE users SET failures = failures + 1,"
                            " locked_until = CASE WHEN failures + 1 >= ? THEN ? ELSE locked_until"
                            " END WHERE duz = ?"));
    q.addBindValue(lockAfter);
    q.addBindValue(lockUntil);
    q.addBindValue(duz);
    q.exec();
}

// The savepoint joins the pruning and the count into one step. Pruning first is what makes the
// window work: when the last failure is old enough its row is gone, and the insert starts again
// from 1.
void Store::RecordAccessFailure(const QString& accessKey, int lockAfter, qint64 windowSeconds,
                                qint64 now) {
    Begin();
    // Covers all access keys, not just this one. With a window of 600 at time 1000, a last failure
    // at 400 is dropped and one at 401 is kept. A row whose lock still runs stays, whatever its
    // age.
    QSqlQuery prune =
        Prepared(db_, QStringLiteral("DELETE FROM access_failures"
                                     " WHERE last_failure <= ? AND locked_until <= ?"));
    prune.addBindValue(now - windowSeconds);
    prune.addBindValue(now);
    prune.exec();
    // The first failure inserts 1 and locks at once only if lockAfter is 1 or less; later ones
    // take the update, where plain column names mean the stored row and excluded the new one. With
    // lockAfter 3 and a window of 600, a third failure at 1000 finds 2 stored and locks until
    // 1600.
    QSqlQuery q = Prepared(
        db_, QStringLiteral("INSERT INTO access_failures VALUES (?, 1, ?, CASE WHEN 1 >= ? THEN ?"
                            " ELSE 0 END) ON CONFLICT (access_key) DO UPDATE SET"
                            " failures = failures + 1, last_failure = excluded.last_failure,"
                            " locked_until = CASE WHEN failures + 1 >= ? THEN ?"
                            " ELSE locked_until END"));
    q.addBindValue(accessKey);
    q.addBindValue(now);
    // The limit and the lock time are bound twice, once for the insert and once for the update, in
    // the order of the question marks.
    q.addBindValue(lockAfter);
    q.addBindValue(now + windowSeconds);
    q.addBindValue(lockAfter);
    q.addBindValue(now + windowSeconds);
    if (q.exec()) {
        Commit();
    } else {
        // Also brings back the rows pruned in this step.
        Rollback();
    }
}

// Gives 0 when nothing is recorded or the query fails. The time may already have passed, since old
// rows go only when another failure is recorded, so the caller must compare it with the clock.
qint64 Store::AccessLockedUntil(const QString& accessKey) const {
    QSqlQuery q = Prepared(
        db_, QStringLiteral("SELECT locked_until FROM access_failures WHERE access_key = ?"));
    q.addBindValue(accessKey);
    return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
}

// Removes the row with its count and lock together, so the next failure starts from 1.
void Store::ClearAccessFailures(const QString& accessKey) {
    QSqlQuery q = Prepared(db_, QStringLiteral("DELETE FROM access_failures WHERE access_key = ?"));
    q.addBindValue(accessKey);
    q.exec();
}

// Resets both columns: with the count left at the limit, the next single failure would lock the
// user again.
void Store::ClearFailures(qint64 duz) {
    QSqlQuery q = Prepared(
        db_, QStringLiteral("UPDATE users SET failures = 0, locked_until = 0 WHERE duz = ?"));
    q.addBindValue(duz);
    q.exec();
}

bool Store::SetVerifyHash(qint64 duz, const QString& oldHash, const QString& hash,
                          qint64 expiresAt) {
    // Only over the code the change was checked against: of two changes at
    // once, the second finds the code already changed.
    QSqlQuery q =
        Prepared(db_, QStringLiteral("UPDATE users SET verify_hash = ?, verify_expires = ?"
                                     " WHERE duz = ? AND verify_hash = ?"));
    q.addBindValue(hash);
    q.addBindValue(expiresAt);
    q.addBindValue(duz);
    q.addBindValue(oldHash);
    // One changed row means that both the user and the old hash matched. An unknown duz changes 0
    // rows and gives false, as a hash changed meanwhile does.
    return q.exec() && q.numRowsAffected() == 1;
}

std::vector<DivisionRecord> Store::Divisions(qint64 duz) const {
    std::vector<DivisionRecord> result;
    // The rowid order gives the divisions as they were added; without it SQLite may return them in
    // any order.
    QSqlQuery q = Prepared(db_, QStringLiteral("SELECT number, name, is_default FROM divisions"
                                               " WHERE duz = ? ORDER BY rowid"));
    q.addBindValue(duz);
    if (q.exec()) {
        while (q.next()) {
            result.push_back(
                {q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() != 0});
        }
    }
    return result;
}

// The key is the pair of duz and number, so a user cannot have the same division number twice,
// while several users can share it.
bool Store::AddDivision(qint64 duz, const DivisionRecord& division) {
    QSqlQuery q = Prepared(db_, QStringLiteral("INSERT INTO divisions VALUES (?, ?, ?, ?)"));
    q.addBindValue(duz);
    q.addBindValue(division.number);
    q.addBindValue(division.name);
    q.addBindValue(division.isDefault ? 1 : 0);
    return q.exec();
}
