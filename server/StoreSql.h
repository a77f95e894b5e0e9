#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// What the store's files share in building their statements.
namespace StoreSql {

inline QSqlQuery Prepared(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    query.prepare(sql);
    return query;
}

// Lists kept in one column, one item a line.
inline const QString LineSeparator = QStringLiteral("\n");

}  // namespace StoreSql
