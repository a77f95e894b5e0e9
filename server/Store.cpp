/*
 * Keeps users, settings, contexts, tokens, peers and failure counts in one SQLite file, over a
 * named Qt connection that belongs to the object. Open comes first: it makes the tables if the
 * database was never finished and fills two in-memory copies, the settings and the set of
 * application procedures. For a new database its transaction stays open while the caller adds the
 * seed, until FinishCreation commits. Lookups answer a failed statement just as they answer no
 * match.
 */
#include "linkor/server/Store.h"

#include <QAtomicInt>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "linkor/server/CodeHash.h"

namespace {

// HashCodePair makes its lookup keys with this salt, so replacing it would leave the stored access
// keys unmatched.
const QString SaltKey = QStringLiteral("lookup_salt");
// Written last, in the same transaction as the schema, the salt and the seed:
// a database without it was never finished and is made again.
const QString CreatedKey = QStringLiteral("database_created");

// CreateSchema drops these before it runs Schema. A table added there must be named here too, or
// remaking a half-made database fails because the table already exists.
const char* const Tables[] = {
    "settings",
    "users",
    "divisions",
    "contexts",
    "context_procedures",
    "user_contexts",
    "remote_applications",
    "peers",
    "tokens",
    "identity_bindings",
    "access_failures",
};

// Failed code pairs by access lookup key, whether or not a user has the
// code, so that a lock-out says nothing about which codes exist.
constexpr const char* AccessFailuresTable =
    "CREATE TABLE IF NOT EXISTS access_failures (access_key TEXT PRIMARY KEY,"
    " failures INTEGER NOT NULL, last_failure INTEGER NOT NULL, locked_until INTEGER NOT NULL)";

// Several inserts below name no columns and bind by position, so a column added or moved here has
// to be followed there. SQLite lets a UNIQUE column hold many NULLs, which is how visitors without
// an access key and users without a visitor origin share one table.
const char* const Schema[] = {
    "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE users (duz INTEGER PRIMARY KEY, access_key TEXT UNIQUE, verify_hash TEXT,"
    " verify_expires INTEGER NOT NULL DEFAULT 0, may_sign_on INTEGER NOT NULL DEFAULT 1,"
    " name TEXT, standard_name TEXT, title TEXT, service_section TEXT, language TEXT,"
    " dtime TEXT, zeid TEXT, message TEXT, failures INTEGER NOT NULL DEFAULT 0,"
    " locked_until INTEGER NOT NULL DEFAULT 0, visitor_origin TEXT UNIQUE)",
    "CREATE TABLE divisions (duz INTEGER NOT NULL, number TEXT NOT NULL, name TEXT NOT NULL,"
    " is_default INTEGER NOT NULL, PRIMARY KEY (duz, number))",
    "CREATE TABLE contexts (name TEXT PRIMARY KEY)",
    "CREATE TABLE context_procedures (context TEXT NOT NULL, procedure TEXT NOT NULL,"
    " PRIMARY KEY (context, procedure))",
    "CREATE TABLE user_contexts (duz INTEGER NOT NULL, context TEXT NOT NULL,"
    " PRIMARY KEY (duz, context))",
    "CREATE TABLE remote_applications (name TEXT PRIMARY KEY, phrase_key TEXT UNIQUE NOT NULL,"
    " auth_host TEXT, auth_port INTEGER, peer_secret TEXT, fixed_part_hash TEXT,"
    " visitor_name TEXT, contexts TEXT)",
    "CREATE TABLE peers (name TEXT PRIMARY KEY, secret_hash TEXT NOT NULL)",
    "CREATE TABLE tokens (digest TEXT PRIMARY KEY, purpose TEXT NOT NULL, duz INTEGER NOT NULL,"
    " expires INTEGER NOT NULL, single_use INTEGER NOT NULL)",
    "CREATE TABLE identity_bindings (duz INTEGER NOT NULL, secid TEXT NOT NULL, adupn TEXT,"
    " PRIMARY KEY (duz, secid))",
    AccessFailuresTable,
};

// The result of prepare is not looked at here: a statement that did not prepare makes the caller's
// exec return false.
QSqlQuery Prepared(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    query.prepare(sql);
    return query;
}

// Joins lists of lines into one text column: "a", "", "b" is stored as three lines and comes back
// as three. An entry that itself holds a line break comes back as several.
const QString LineSeparator = QStringLiteral("\n");

// Reads by position, so the indexes must follow the column order of the SELECT in User.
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
    // Splitting an empty text would give one empty line, and Accepted would then announce a
    // message of one line instead of none.
    user.message = message.isEmpty() ? QStringList() : message.split(LineSeparator);
    user.failures = q.value(12).toInt();
    user.lockedUntil = q.value(13).toLongLong();
    // A visitor is a row that has an origin: UpsertVisitor writes one, while AddUser leaves the
    // column NULL.
    user.visitor = !q.value(14).isNull();
    return user;
}

}  // namespace

Store::Store() {
    // Qt keeps connections by name for the whole process, and adding a name again replaces the
    // earlier connection, so each store takes its own number. The counter is atomic because stores
    // may be made on different threads; uniqueness is all it has to give, so relaxed order is
    // enough.
    static QAtomicInt counter;
    connectionName_ = QStringLiteral("qvn-store-%1").arg(counter.fetchAndAddRelaxed(1));
}

Store::~Store() {
    // A store that was never opened has no connection to remove.
    if (db_.isValid()) {
        // Closing also rolls back a creation that FinishCreation has not committed.
        db_.close();
        // The member must let go of the connection first: removeDatabase warns when a handle to it
        // is still in use.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
    }
}

bool Store::Open(const QString& path, QString& error) {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db_.setDatabaseName(path);
    // Writers on other threads' connections take their turns.
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    path_ = path;
    // The name and the options above have to be set before this call, as they do not affect a
    // connection that is already open.
    if (!db_.open()) {
        error = QStringLiteral("Cannot open the database %1: %2").arg(path, db_.lastError().text());
        return false;
    }
    // The database holds hashes and tokens: readable by its owner only.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QSqlQuery pragma(db_);
    pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    pragma.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    empty_ = !IsFinished();
    if (empty_ && !CreateSchema(error)) {
        return false;
    }
    // Databases made before this table existed get it now.
    if (!empty_ && !QSqlQuery(db_).exec(QString::fromLatin1(AccessFailuresTable))) {
        error = QStringLiteral("Cannot update the database %1.").arg(path);
        return false;
    }
    // Has to come before the salt is tested, because Setting reads the copy in memory and not the
    // table.
    LoadSettings();
    // Made once and then kept. In a new database this write falls inside the creation transaction,
    // so the salt and the tables appear together or not at all.
    if (Setting(SaltKey).isEmpty()) {
        SetSetting(SaltKey,
                   QString::fromLatin1(CodeHash::RandomBytes(CodeHash::SaltBytes).toHex()));
    }
    LoadApplicationProcedures();
    return true;
}

// Open drops and remakes the tables when this says false, so older databases without the marker
// have to be recognised as well.
bool Store::IsFinished() const {
    if (!db_.tables().contains(QStringLiteral("settings"))) {
        return false;
    }
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("SELECT key FROM settings"))) {
        return false;
    }
    // Used when no marker turns up: a settings table with the salt alone gives 1 and counts as
    // unfinished, while the salt and one more setting give 2 and count as finished.
    int rows = 0;
    while (q.next()) {
        if (q.value(0).toString() == CreatedKey) {
            return true;
        }
        ++rows;
    }
    // Made before the marker existed: a finished one holds more than the salt.
    return rows > 1;
}

// Leaves the transaction open on success, so that the salt and the caller's seed join the tables
// in it. IMMEDIATE takes the write lock at the start instead of at the first write.
bool Store::CreateSchema(QString& error) {
    QSqlQuery begin(db_);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        error = QStringLiteral("Cannot create the database: %1").arg(begin.lastError().text());
        return false;
    }
    creating_ = true;
    QStringList statements;
    // Drops come before creates, since an unfinished database may already hold some of the tables.
    for (const char* table : Tables) {
        statements.append(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
    }
    for (const char* statement : Schema) {
        statements.append(QString::fromLatin1(statement));
    }
    for (const QString& statement : statements) {
        QSqlQuery query(db_);
        if (!query.exec(statement)) {
            error = QStringLiteral("Cannot create the database: %1").arg(query.lastError().text());
            return false;
        }
    }
    return true;
}

bool Store::FinishCreation(QString& error) {
    // For a database that was already finished there is nothing to commit, so calling this after
    // any successful Open is fine.
    if (!creating_) {
        return true;
    }
    QSqlQuery commit(db_);
    // The marker goes in first and the commit runs only if that worked, so a committed new
    // database has its marker. After a failure creating_ stays set.
    if (!SetSetting(CreatedKey, QStringLiteral("1")) || !commit.exec(QStringLiteral("COMMIT"))) {
        error = QStringLiteral("Cannot finish the new database: %1").arg(commit.lastError().text());
        return false;
    }
    creating_ = false;
    empty_ = false;
    return true;
}

// Savepoints, so that a step can be undone inside the creation transaction too.
bool Store::Begin() {
    // Outside a transaction SQLite starts one for the savepoint and RELEASE commits it. Inside the
    // creation transaction RELEASE just merges the step into it, and nothing is final before
    // FinishCreation.
    return QSqlQuery(db_).exec(QStringLiteral("SAVEPOINT step"));
}
bool Store::Commit() {
    return QSqlQuery(db_).exec(QStringLiteral("RELEASE step"));
}
void Store::Rollback() {
    // ROLLBACK TO undoes the changes but leaves the savepoint in place, so the RELEASE after it is
    // needed to end the step.
    QSqlQuery(db_).exec(QStringLiteral("ROLLBACK TO step"));
    QSqlQuery(db_).exec(QStringLiteral("RELEASE step"));
}

void Store::LoadSettings() {
    settings_.clear();
    QSqlQuery query(db_);
    query.exec(QStringLiteral("SELECT key, value FROM settings"));
    while (query.next()) {
        settings_.insert(query.value(0).toString(), query.value(1).toString());
    }
}

// Gathers the procedures of all contexts into one set, whoever may open them. AddContext adds to
// the same set, so it need not be read again.
void Store::LoadApplicationProcedures() {
    applicationProcedures_.clear();
    QSqlQuery query(db_);
    query.exec(QStringLiteral("SELECT DISTINCT procedure FROM context_procedures"));
    while (query.next()) {
        applicationProcedures_.insert(query.value(0).toString());
    }
}

QString Store::Setting(const QString& key, const QString& fallback) const {
    return settings_.value(key, fallback);
}

// A missing key or a text that is not a number gives the fallback. A stored "0" or "-3" is a
// number and is returned as it is.
int Store::IntSetting(const QString& key, int fallback) const {
    bool ok = false;
    const int value = Setting(key).toInt(&ok);
    return ok ? value : fallback;
}

// Writes the table first and the copy after it, so a refused write leaves the copy as it was.
// Another Store object has its own copy and does not see the new value until it loads its settings
// again.
bool Store::SetSetting(const QString& key, const QString& value) {
    QSqlQuery q = Prepared(db_, QStringLiteral("INSERT OR REPLACE INTO settings VALUES (?, ?)"));
    q.addBindValue(key);
    q.addBindValue(value);
    if (!q.exec()) {
        return false;
    }
    settings_.insert(key, value);
    return true;
}

QStringList Store::Lines(const QString& key) const {
    const QString text = Setting(key);
    return text.isEmpty() ? QStringList() : text.split(LineSeparator);
}

bool Store::SetLines(const QString& key, const QStringList& lines) {
    return SetSetting(key, lines.join(LineSeparator));
}

// The salt is stored as hex to fit the text column; this turns it back into the raw bytes that
// LookupKey is given.
QByteArray Store::DatabaseSalt() const {
    return QByteArray::fromHex(Setting(SaltKey).toLatin1());
}

// Takes the lookup key, not the access code itself; the column is UNIQUE, so at most one user
// matches.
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

// Fails if the number or the access key is already taken. The failure count, the lock and the
// visitor flag in the record are not written: a new user starts with 0, 0 and no origin.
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
    // The number is left out, so SQLite assigns one to a new visitor, while a returning one keeps
    // the old number; RETURNING gives it in both cases. The update leaves may_sign_on alone, so a
    // visitor who was barred stays barred.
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

// The right-hand sides see the row as it was before the update, hence failures + 1 in the
// comparison too. With a limit of 5, a row at 4 becomes 5 and is locked; below the limit the old
// lock time stays.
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

void Store::RecordAccessFailure(const QString& accessKey, int lockAfter, qint64 windowSeconds,
                                qint64 now) {
    Begin();
    // Forgets keys whose last failure is at least one window old and whose lock has run out, so
    // old failures do not add up for ever. With a window of 600, a lock set at 1000 ends at 1600,
    // and the next failure from then on starts again at 1.
    QSqlQuery prune =
        Prepared(db_, QStringLiteral("DELETE FROM access_failures"
                                     " WHERE last_failure <= ? AND locked_until <= ?"));
    prune.addBindValue(now - windowSeconds);
    prune.addBindValue(now);
    prune.exec();
    // The first CASE serves a new key, which is locked at once if the limit is 1; the second
    // serves a known key, where failures still means the old count. Limit and lock time are
    // therefore bound twice, in the order of the question marks.
    QSqlQuery q = Prepared(
        db_, QStringLiteral("INSERT INTO access_failures VALUES (?, 1, ?, CASE WHEN 1 >= ? THEN ?"
                            " ELSE 0 END) ON CONFLICT (access_key) DO UPDATE SET"
                            " failures = failures + 1, last_failure = excluded.last_failure,"
                            " locked_until = CASE WHEN failures + 1 >= ? THEN ?"
                            " ELSE locked_until END"));
    q.addBindValue(accessKey);
    q.addBindValue(now);
    q.addBindValue(lockAfter);
    q.addBindValue(now + windowSeconds);
    q.addBindValue(lockAfter);
    q.addBindValue(now + windowSeconds);
    // The pruning belongs to the same step, so a failed insert brings the pruned rows back.
    if (q.exec()) {
        Commit();
    } else {
        Rollback();
    }
}

// Gives 0 for a key with no failures on record. The value may lie in the past, so callers compare
// it with the present time.
qint64 Store::AccessLockedUntil(const QString& accessKey) const {
    QSqlQuery q = Prepared(
        db_, QStringLiteral("SELECT locked_until FROM access_failures WHERE access_key = ?"));
    q.addBindValue(accessKey);
    return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
}

// Removing the row resets the count and the lock together; the next failure starts at 1.
void Store::ClearAccessFailures(const QString& accessKey) {
    QSqlQuery q = Prepared(db_, QStringLiteral("DELETE FROM access_failures WHERE access_key = ?"));
    q.addBindValue(accessKey);
    q.exec();
}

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
    // An update that matches no row still succeeds, so the row count is what tells a change from a
    // code that was already replaced or a user who does not exist.
    return q.exec() && q.numRowsAffected() == 1;
}

// The order by rowid returns divisions as they were added, which matters to SignOn when more than
// one is marked as default.
std::vector<DivisionRecord> Store::Divisions(qint64 duz) const {
    std::vector<DivisionRecord> result;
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

bool Store::AddDivision(qint64 duz, const DivisionRecord& division) {
    QSqlQuery q = Prepared(db_, QStringLiteral("INSERT INTO divisions VALUES (?, ?, ?, ?)"));
    q.addBindValue(duz);
    q.addBindValue(division.number);
    q.addBindValue(division.name);
    q.addBindValue(division.isDefault ? 1 : 0);
    return q.exec();
}

// Stops at the first row refused, such as a procedure listed twice, and leaves the earlier rows in
// place. A caller that wants all or nothing has to put Begin and Rollback around it.
bool Store::AddContext(const QString& name, const QStringList& procedures) {
    QSqlQuery q = Prepared(db_, QStringLiteral("INSERT INTO contexts VALUES (?)"));
    q.addBindValue(name);
    if (!q.exec()) {
        return false;
    }
    for (const QString& procedure : procedures) {
        QSqlQuery p = Prepared(db_, QStringLiteral("INSERT INTO context_procedures VALUES (?, ?)"));
        p.addBindValue(name);
        p.addBindValue(procedure);
        if (!p.exec()) {
            return false;
        }
        applicationProcedures_.insert(procedure);
    }
    return true;
}

// Granting the same context again changes nothing and still succeeds.
bool Store::GrantContext(qint64 duz, const QString& context) {
    QSqlQuery q =
        Prepared(db_, QStringLiteral("INSERT OR IGNORE INTO user_contexts VALUES (?, ?)"));
    q.addBindValue(duz);
    q.addBindValue(context);
    return q.exec();
}

bool Store::ContextExists(const QString& name) const {
    QSqlQuery q = Prepared(db_, QStringLiteral("SELECT 1 FROM contexts WHERE name = ?"));
    q.addBindValue(name);
    return q.exec() && q.next();
}

// Looks at the grant alone. A grant may name a context that was never added, which is why
// CreateContext also asks ContextExists.
bool Store::MayOpenContext(qint64 duz, const QString& context) const {
    QSqlQuery q = Prepared(db_, QStringLiteral("SELECT 1 FROM user_contexts"
                                               " WHERE duz = ? AND context = ?"));
    q.addBindValue(duz);
    q.addBindValue(context);
    return q.exec() && q.next();
}

QSet<QString> Store::ContextProcedures(const QString& context) const {
    QSet<QString> result;
    QSqlQuery q = Prepared(db_, QStringLiteral("SELECT procedure FROM context_procedures"
                                               " WHERE context = ?"));
    q.addBindValue(context);
    if (q.exec()) {
        while (q.next()) {
            result.insert(q.value(0).toString());
        }
    }
    return result;
}

// Binds by position, in the column order of remote_applications. Fails when the name or the phrase
// key is already in use.
bool Store::AddRemoteApplication(const RemoteApplication& app, const QString& phraseKey) {
    QSqlQuery q = Prepared(db_, QStringLiteral("INSERT INTO remote_applications VALUES"
                                               " (?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(app.name);
    q.addBindValue(phraseKey);
    q.addBindValue(app.authHost);
    q.addBindValue(app.authPort);
    q.addBindValue(app.peerSecret);
    q.addBindValue(app.fixedPartHash);
    q.addBindValue(app.visitorName);
    q.addBindValue(app.contexts.join(LineSeparator));
    return q.exec();
}

std::optional<RemoteApplication> Store::RemoteApplicationByPhraseKey(
    const QString& phraseKey) const {
    QSqlQuery q = Prepared(
        db_, QStringLiteral("SELECT name, auth_host, auth_port, peer_secret, fixed_part_hash,"
                            " visitor_name, contexts FROM remote_applications"
                            " WHERE phrase_key = ?"));
    q.addBindValue(phraseKey);
    if (!q.exec() || !q.next()) {
        return std::nullopt;
    }
    RemoteApplication app;
    app.name = q.value(0).toString();
    app.authHost = q.value(1).toString();
    app.authPort = q.value(2).toInt();
    app.peerSecret = q.value(3).toString();
    app.fixedPartHash = q.value(4).toString();
    app.visitorName = q.value(5).toString();
    const QString contexts = q.value(6).toString();
    app.contexts = contexts.isEmpty() ? QStringList() : contexts.split(LineSeparator);
    return app;
}

// Changes just the applications that already have a host. The comparison leaves out NULL as well
// as empty hosts, since NULL compared with anything is not true in SQL.
bool Store::RedirectAuthentication(const QString& host, int port) {
    QSqlQuery q = Prepared(db_, QStringLiteral("UPDATE remote_applications SET auth_host = ?,"
                                               " auth_port = ? WHERE auth_host <> ''"));
    q.addBindValue(host);
    q.addBindValue(port);
    return q.exec();
}

bool Store::AddPeer(const QString& name, const QString& secretHash) {
    QSqlQuery q = Prepared(db_, QStringLiteral("INSERT INTO peers VALUES (?, ?)"));
    q.addBindValue(name);
    q.addBindValue(secretHash);
    return q.exec();
}

QStringList Store::PeerSecretHashes() const {
    QStringList result;
    QSqlQuery q(db_);
    if (q.exec(QStringLiteral("SELECT secret_hash FROM peers"))) {
        while (q.next()) {
            result.append(q.value(0).toString());
        }
    }
    return result;
}

// The table holds the digest, not the token itself, so a lookup has to digest what the client sent
// in the same way.
bool Store::AddToken(const QString& digest, const TokenRecord& token) {
    QSqlQuery q = Prepared(db_, QStringLiteral("INSERT INTO tokens VALUES (?, ?, ?, ?, ?)"));
    q.addBindValue(digest);
    q.addBindValue(token.purpose);
    q.addBindValue(token.duz);
    q.addBindValue(token.expiresAt);
    q.addBindValue(token.singleUse ? 1 : 0);
    return q.exec();
}

std::optional<TokenRecord> Store::TakeToken(const QString& digest, const QStringList& purposes,
                                            qint64 now) {
    // Removes expired tokens first, so the lookup below needs no time test of its own. A token
    // that expires at 1000 is already gone when now is 1000.
    QSqlQuery prune = Prepared(db_, QStringLiteral("DELETE FROM tokens WHERE expires <= ?"));
    prune.addBindValue(now);
    prune.exec();

    QSqlQuery q = Prepared(db_, QStringLiteral("SELECT purpose, duz, expires, single_use"
                                               " FROM tokens WHERE digest = ?"));
    q.addBindValue(digest);
    if (!q.exec() || !q.next()) {
        return std::nullopt;
    }
    TokenRecord token{q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toLongLong(),
                      q.value(3).toInt() != 0};
    // Tested before the delete, so offering a token for the wrong purpose does not use it up.
    if (!purposes.contains(token.purpose)) {
        return std::nullopt;
    }
    if (token.singleUse) {
        QSqlQuery take = Prepared(db_, QStringLiteral("DELETE FROM tokens WHERE digest = ?"));
        take.addBindValue(digest);
        // Two connections may both have read the same token, but the delete removes a row for one
        // of them, and the other gets nothing. Tokens that are not single-use stay until they
        // expire.
        if (!take.exec() || take.numRowsAffected() != 1) {
            return std::nullopt;
        }
    }
    return token;
}

// Binding the same pair again replaces its adupn. The same secid under another user adds a second
// row, and BoundUser then finds no single owner.
bool Store::BindIdentity(qint64 duz, const QString& secid, const QString& adupn) {
    QSqlQuery q = Prepared(db_, QStringLiteral("INSERT OR REPLACE INTO identity_bindings"
                                               " VALUES (?, ?, ?)"));
    q.addBindValue(duz);
    q.addBindValue(secid);
    q.addBindValue(adupn);
    return q.exec();
}

std::optional<qint64> Store::BoundUser(const QString& secid) const {
    // Two rows are enough to tell one owner from several. An identity bound to more than one user
    // gives no user at all, rather than an arbitrary one.
    QSqlQuery q = Prepared(
        db_, QStringLiteral("SELECT DISTINCT duz FROM identity_bindings WHERE secid = ? LIMIT 2"));
    q.addBindValue(secid);
    if (!q.exec() || !q.next()) {
        return std::nullopt;
    }
    const qint64 duz = q.value(0).toLongLong();
    if (q.next()) {
        return std::nullopt;
    }
    return duz;
}
