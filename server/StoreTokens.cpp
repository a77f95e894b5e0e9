// The store's tokens, and the other servers and applications whose tokens
// and visitors this one takes.
#include "linkor/server/Store.h"

#include <QSqlQuery>
#include <QVariant>

#include "linkor/server/StoreSql.h"

using StoreSql::LineSeparator;
using StoreSql::Prepared;

// The values follow the column order of the schema, with the phrase key second. A name or phrase
// key already stored makes the insert fail.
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
    // Kept as one text, which RemoteApplicationByPhraseKey splits again, so a context name must
    // not contain a line break.
    q.addBindValue(app.contexts.join(LineSeparator));
    return q.exec();
}

std::optional<RemoteApplication> Store::RemoteApplicationByPhraseKey(
    const QString& phraseKey) const {
    // The phrase key is unique, so at most one row comes back. The positions read below follow
    // this select list and must change with it.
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
    // Empty text would split into one empty name, so it is turned into an empty list.
    app.contexts = contexts.isEmpty() ? QStringList() : contexts.split(LineSeparator);
    return app;
}

// Rows whose host is empty or NULL are left alone, since a comparison with NULL is not true in
// SQL. The result tells whether the statement ran, so it is true even when no row matched.
bool Store::RedirectAuthentication(const QString& host, int port) {
    QSqlQuery q = Prepared(db_, QStringLiteral("UPDATE remote_applications SET auth_host = ?,"
                                               " auth_port = ? WHERE auth_host <> ''"));
    q.addBindValue(host);
    q.addBindValue(port);
    return q.exec();
}

// The name is the primary key, so adding a peer again fails and its stored hash stays.
bool Store::AddPeer(const QString& name, const QString& secretHash) {
    QSqlQuery q = Prepared(db_, QStringLiteral("INSERT INTO peers VALUES (?, ?)"));
    q.addBindValue(name);
    q.addBindValue(secretHash);
    return q.exec();
}

// A failed query gives the same empty list as having no peers.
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

// The digest is the primary key: a second token with the same digest is refused, and the first one
// stays.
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
    // Expired rows go first, so the lookup below asks for the digest alone. The last moment is
    // exclusive: a token that expires at 100 is still there at 99 and is deleted at 100.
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
    // Checked before the delete, so asking with the wrong purpose does not use up a single-use
    // token.
    if (!purposes.contains(token.purpose)) {
        return std::nullopt;
    }
    if (token.singleUse) {
        QSqlQuery take = Prepared(db_, QStringLiteral("DELETE FROM tokens WHERE digest = ?"));
        take.addBindValue(digest);
        // Two connections may both have read the row, but only one delete removes it. The other
        // affects 0 rows and gets no token, which is what keeps the use single.
        if (!take.exec() || take.numRowsAffected() != 1) {
            return std::nullopt;
        }
    }
    return token;
}

Store::TokenUse Store::RecordTokenUse(const QString& id, qint64 keptUntil, qint64 now) {
    // Unlike the tokens above, a row is kept through its last moment: with kept_until 100 it is
    // still there at 100 and goes at 101.
    QSqlQuery prune = Prepared(db_, QStringLiteral("DELETE FROM used_tokens WHERE kept_until < ?"));
    prune.addBindValue(now);
    prune.exec();
    // One statement: of two presentations at once, on two threads or two
    // servers, exactly one inserts the row.
    QSqlQuery record = Prepared(db_, QStringLiteral("INSERT INTO used_tokens VALUES (?, ?)"
                                                    " ON CONFLICT (id) DO NOTHING"));
    record.addBindValue(id);
    record.addBindValue(keptUntil);
    if (!record.exec()) {
        return TokenUse::Unrecorded;
    }
    // DO NOTHING counts as success with 0 rows changed, so a repeat is told from a refused write,
    // which returned Unrecorded above.
    return record.numRowsAffected() == 1 ? TokenUse::First : TokenUse::Again;
}
