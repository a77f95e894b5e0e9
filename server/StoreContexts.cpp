// The store's contexts, who may open them, and the bindings of federated
// identities to users.
#include "linkor/server/Store.h"

#include <QSqlQuery>
#include <QVariant>

#include "linkor/server/StoreSql.h"

using StoreSql::Prepared;

// Stops at the first row refused, with the earlier ones already written, so a caller that wants
// all or nothing puts Begin and Commit or Rollback around it. A context that exists, or a
// procedure listed twice, is refused by the primary keys.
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

// Granting the same context again succeeds and leaves one row. The name is not checked against the
// contexts table.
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

// A failed query counts as no grant.
bool Store::MayOpenContext(qint64 duz, const QString& context) const {
    QSqlQuery q = Prepared(db_, QStringLiteral("SELECT 1 FROM user_contexts"
                                               " WHERE duz = ? AND context = ?"));
    q.addBindValue(duz);
    q.addBindValue(context);
    return q.exec() && q.next();
}

// An unknown context, one without procedures and a failed query all give the empty set.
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

// The key is the pair of duz and secid: binding the pair again replaces its adupn, while another
// duz with the same secid adds a row, after which BoundUser names nobody.
bool Store::BindIdentity(qint64 duz, const QString& secid, const QString& adupn) {
    QSqlQuery q = Prepared(db_, QStringLiteral("INSERT OR REPLACE INTO identity_bindings"
                                               " VALUES (?, ?, ?)"));
    q.addBindValue(duz);
    q.addBindValue(secid);
    q.addBindValue(adupn);
    return q.exec();
}

std::optional<qint64> Store::BoundUser(const QString& secid) const {
    // Two rows are enough to tell one user from several. A single row with duz 7 gives 7; rows
    // with 7 and 9 give none.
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
