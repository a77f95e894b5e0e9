/*
 * Opens the SQLite database behind a Store, creates its tables on first use and serves the
 * settings from memory. Open comes before the rest: it connects, asks IsFinished whether an
 * earlier creation reached its end, then either rebuilds the tables or adds the later ones. A new
 * database stays in one transaction from CreateSchema to FinishCreation, so a caller that seeds it
 * must finish with FinishCreation or the work is dropped when the connection closes. Settings and
 * the set of offered procedures are read from the tables once, and later writes through the same
 * Store keep these copies in step.
 */
#include "linkor/server/Store.h"

#include <QAtomicInt>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "linkor/server/CodeHash.h"
#include "linkor/server/StoreSql.h"

using StoreSql::LineSeparator;
using StoreSql::Prepared;

namespace {

// Stored as hex text, which DatabaseSalt decodes. Lookup keys made with one salt are not found
// under another, so the value must stay as it is for the life of the database.
const QString SaltKey = QStringLiteral("lookup_salt");
// Written last, in the same transaction as the schema, the salt and the seed:
// a database without it was never finished and is made again.
const QString CreatedKey = QStringLiteral("database_created");

// CreateSchema drops these before it creates. Each table in Schema must be named here too, since a
// plain CREATE TABLE fails on one left behind.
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
    "used_tokens",
};

// Failed code pairs by access lookup key, whether or not a user has the
// code, so that a lock-out says nothing about which codes exist.
constexpr const char* AccessFailuresTable =
    "CREATE TABLE IF NOT EXISTS access_failures (access_key TEXT PRIMARY KEY,"
    " failures INTEGER NOT NULL, last_failure INTEGER NOT NULL, locked_until INTEGER NOT NULL)";

// Federated tokens that have signed on, kept until they could no longer be
// presented, so a copy is refused after a restart and at any server that
// shares the database.
constexpr const char* UsedTokensTable =
    "CREATE TABLE IF NOT EXISTS used_tokens (id TEXT PRIMARY KEY, kept_until INTEGER NOT NULL)";

// Column order matters: several inserts give VALUES without naming columns. A table added only
// here reaches new databases alone; existing ones get theirs from statements in Open, as the last
// two do.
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
    UsedTokensTable,
};

}  // namespace

// Qt keeps connections in a registry by name, and adding a name again replaces the earlier
// connection. The shared counter gives qvn-store-0, qvn-store-1 and so on, also when threads
// construct stores at once.
Store::Store() {
    static QAtomicInt counter;
    connectionName_ = QStringLiteral("qvn-store-%1").arg(counter.fetchAndAddRelaxed(1));
}

// The member handle must be let go before removeDatabase, because Qt counts the connection as in
// use while a copy of it lives.
Store::~Store() {
    if (db_.isValid()) {
        db_.close();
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
    // Databases made before these tables existed get them now.
    if (!empty_ && (!QSqlQuery(db_).exec(QString::fromLatin1(AccessFailuresTable)) ||
                    !QSqlQuery(db_).exec(QString::fromLatin1(UsedTokensTable)))) {
        error = QStringLiteral("Cannot update the database %1.").arg(path);
        return false;
    }
    // Needs the settings table, so it follows the schema work. A new database has no salt yet, and
    // the one made next is written inside the creation transaction.
    LoadSettings();
    if (Setting(SaltKey).isEmpty()) {
        SetSetting(SaltKey,
                   QString::fromLatin1(CodeHash::RandomBytes(CodeHash::SaltBytes).toHex()));
    }
    LoadApplicationProcedures();
    return true;
}

// A false answer makes Open drop and rebuild the tables, so this test must recognise every
// database in use. Without the marker, a settings table with the salt alone counts 1 row and is
// made again; the salt and one more setting count 2 and the database is kept.
bool Store::IsFinished() const {
    if (!db_.tables().contains(QStringLiteral("settings"))) {
        return false;
    }
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("SELECT key FROM settings"))) {
        return false;
    }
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

// Leaves its transaction open on success for the salt, the seed and FinishCreation. IMMEDIATE
// takes the write lock at the start, so another writer is waited for here and not halfway through
// the tables.
bool Store::CreateSchema(QString& error) {
    QSqlQuery begin(db_);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        error = QStringLiteral("Cannot create the database: %1").arg(begin.lastError().text());
        return false;
    }
    creating_ = true;
    QStringList statements;
    for (const char* table : Tables) {
        statements.append(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
    }
    for (const char* statement : Schema) {
        statements.append(QString::fromLatin1(statement));
    }
    // The SQLite driver runs one statement for each exec, so the list cannot be joined into one
    // text.
    for (const QString& statement : statements) {
        QSqlQuery query(db_);
        if (!query.exec(statement)) {
            error = QStringLiteral("Cannot create the database: %1").arg(query.lastError().text());
            return false;
        }
    }
    return true;
}

// Does nothing and succeeds for a database that was already finished, so it can be called after
// any successful Open. The marker is written before COMMIT, so both take effect together.
bool Store::FinishCreation(QString& error) {
    if (!creating_) {
        return true;
    }
    QSqlQuery commit(db_);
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
    // BEGIN cannot nest but a savepoint can. Outside a transaction this opens one, and the
    // matching RELEASE commits it; inside the creation, RELEASE only merges the step into the
    // outer transaction.
    return QSqlQuery(db_).exec(QStringLiteral("SAVEPOINT step"));
}
bool Store::Commit() {
    return QSqlQuery(db_).exec(QStringLiteral("RELEASE step"));
}
void Store::Rollback() {
    // ROLLBACK TO undoes the changes but keeps the savepoint, so it must still be released or the
    // transaction would stay open.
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

void Store::LoadApplicationProcedures() {
    applicationProcedures_.clear();
    QSqlQuery query(db_);
    query.exec(QStringLiteral("SELECT DISTINCT procedure FROM context_procedures"));
    while (query.next()) {
        applicationProcedures_.insert(query.value(0).toString());
    }
}

// The fallback stands in for a missing key only; a value stored as empty text comes back empty.
QString Store::Setting(const QString& key, const QString& fallback) const {
    return settings_.value(key, fallback);
}

// A missing key reads as empty text, which is no number and gives the fallback. With fallback 5,
// "12" gives 12, while "12x" or a number too large for int gives 5.
int Store::IntSetting(const QString& key, int fallback) const {
    bool ok = false;
    const int value = Setting(key).toInt(&ok);
    return ok ? value : fallback;
}

// The copy in memory changes only once the database has taken the value. Other Store objects keep
// what they loaded in their own Open.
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

// Splitting empty text would give one empty item, hence the check. "a\nb" gives two items.
QStringList Store::Lines(const QString& key) const {
    const QString text = Setting(key);
    return text.isEmpty() ? QStringList() : text.split(LineSeparator);
}

// An item must not contain a line break, or Lines returns it as two. A list of one empty item
// reads back as an empty list.
bool Store::SetLines(const QString& key, const QStringList& lines) {
    return SetSetting(key, lines.join(LineSeparator));
}

QByteArray Store::DatabaseSalt() const {
    return QByteArray::fromHex(Setting(SaltKey).toLatin1());
}
