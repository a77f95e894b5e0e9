#pragma once

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

#include "linkor/server/Records.h"

// The server's data in one SQLite database. One Store is one connection to
// it, used on one thread: each thread that serves clients opens its own.
// Values from outside are always bound, never spliced into SQL.
class Store {
  public:
    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens (and on first use creates) the database. False with a reason on failure.
    bool Open(const QString& path, QString& error);
    const QString& Path() const { return path_; }
    // Whether Open found no data yet, so a seed may be loaded. A new
    // database stays in one transaction, schema and salt included, until
    // FinishCreation: a start that is interrupted or fails leaves nothing,
    // and the next start makes it anew.
    bool IsEmpty() const { return empty_; }
    bool FinishCreation(QString& error);

    // One step that is stored whole or not at all (nests in the creation).
    bool Begin();
    bool Commit();
    void Rollback();

    QString Setting(const QString& key, const QString& fallback = QString()) const;
    int IntSetting(const QString& key, int fallback) const;
    bool SetSetting(const QString& key, const QString& value);
    QStringList Lines(const QString& key) const;
    bool SetLines(const QString& key, const QStringList& lines);
    // The salt of the lookup keys, made when the database is created.
    QByteArray DatabaseSalt() const;

    std::optional<qint64> UserByAccessKey(const QString& accessKey) const;
    std::optional<UserRecord> User(qint64 duz) const;
    bool AddUser(const UserRecord& user, const QString& accessKey);
    // A visitor made from an identity of another server: found again by its origin.
    std::optional<qint64> UpsertVisitor(const QString& origin, const VisitorIdentity& identity);
    void RecordFailure(qint64 duz, int lockAfter, qint64 lockUntil);
    // Failed code pairs by access lookup key, known to a user or not:
    // `lockAfter` failures within `windowSeconds` of the last lock the
    // code for `windowSeconds`.
    void RecordAccessFailure(const QString& accessKey, int lockAfter, qint64 windowSeconds,
                             qint64 now);
    qint64 AccessLockedUntil(const QString& accessKey) const;
    void ClearAccessFailures(const QString& accessKey);
    void ClearFailures(qint64 duz);
    // Replaces the verify code only while it is still `oldHash`; false when
    // it is not (changed meanwhile) or the write failed.
    bool SetVerifyHash(qint64 duz, const QString& oldHash, const QString& hash, qint64 expiresAt);

    std::vector<DivisionRecord> Divisions(qint64 duz) const;
    bool AddDivision(qint64 duz, const DivisionRecord& division);

    bool AddContext(const QString& name, const QStringList& procedures);
    bool GrantContext(qint64 duz, const QString& context);
    bool ContextExists(const QString& name) const;
    bool MayOpenContext(qint64 duz, const QString& context) const;
    QSet<QString> ContextProcedures(const QString& context) const;
    // Every procedure that some context offers.
    const QSet<QString>& ApplicationProcedures() const { return applicationProcedures_; }

    bool AddRemoteApplication(const RemoteApplication& app, const QString& phraseKey);
    std::optional<RemoteApplication> RemoteApplicationByPhraseKey(const QString& phraseKey) const;
    // Points every application that checks tokens elsewhere at another server.
    bool RedirectAuthentication(const QString& host, int port);

    bool AddPeer(const QString& name, const QString& secretHash);
    QStringList PeerSecretHashes() const;

    bool AddToken(const QString& digest, const TokenRecord& token);
    // The token of one of `purposes`, when it exists and has not expired;
    // single-use tokens are deleted as they are taken.
    std::optional<TokenRecord> TakeToken(const QString& digest, const QStringList& purposes,
                                         qint64 now);

    enum class TokenUse { First, Again, Unrecorded };
    // Records that the federated token `id` has signed on, kept until
    // `keptUntil`; Again when it had already. Records past their time are
    // pruned on the way. Unrecorded when the database refuses the write.
    TokenUse RecordTokenUse(const QString& id, qint64 keptUntil, qint64 now);

    bool BindIdentity(qint64 duz, const QString& secid, const QString& adupn);
    // The one user bound to a federated identity; none when nobody is, or
    // when several are (the identity would not name one user).
    std::optional<qint64> BoundUser(const QString& secid) const;

  private:
    bool IsFinished() const;
    bool CreateSchema(QString& error);
    void LoadSettings();
    void LoadApplicationProcedures();

    QString connectionName_;
    QString path_;
    QSqlDatabase db_;
    bool empty_ = false;
    bool creating_ = false;
    QHash<QString, QString> settings_;
    QSet<QString> applicationProcedures_;
};
