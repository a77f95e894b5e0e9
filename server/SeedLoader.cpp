/*
 * Turns a JSON seed into store entries in two steps. SeedReader::Read walks the object, checks its
 * entries and queues texts to hash and closures that write to the store. SeedReader::Save then
 * hashes the texts in parallel and runs the closures in the order they were queued, each fetching
 * the hashes it needs by index. LoadSeed reads and parses the file, calls Read, and puts a
 * transaction around Save. A fault in an entry raises a SeedError, which LoadSeed turns into its
 * error text.
 */
#include "linkor/server/SeedLoader.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentMap>
#include <functional>
#include <vector>

#include "linkor/server/CodeHash.h"
#include "linkor/server/CodeRules.h"
#include "linkor/server/HostPort.h"
#include "linkor/server/Store.h"

namespace {

constexpr qint64 MaxSeedBytes = 4 * 1024 * 1024;
constexpr qint64 SecondsPerDay = 24 * 60 * 60;

// Settings whose values are secrets: stored hashed under the name + "_hash".
const QStringList SecretSettings = {QStringLiteral("binding_secret")};

// One text to hash; Save fills in the result. The access code and a remote application's key
// phrase take the lookup form, while verify codes, peer secrets, fixed parts and secret settings
// take the salted one.
struct HashJob {
    QString text;
    bool lookup = false;  // a lookup key with the database salt, else a salted hash
    QString result;
};

// Carries the message for a bad entry up to LoadSeed. It does not derive from std::exception, so a
// handler for that type would miss it.
class SeedError {
  public:
    explicit SeedError(QString text) : text_(std::move(text)) {}
    const QString& Text() const { return text_; }

  private:
    QString text_;
};

// A missing key, a value of another type and an empty text all fail alike: the number 5 is
// refused, not converted. Blanks alone pass, since nothing is trimmed.
QString RequiredText(const QJsonObject& object, const char* key, const QString& where) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString() || value.toString().isEmpty()) {
        throw SeedError(
            QStringLiteral("%1: \"%2\" must be a non-empty text.").arg(where, QLatin1String(key)));
    }
    return value.toString();
}

// Yields an empty string for a missing key and also for a value that is not a string, so callers
// see both as not given.
QString OptionalText(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

QStringList TextList(const QJsonValue& value, const QString& where) {
    // Only a missing key is undefined. An explicit null goes on to the array test and is refused.
    if (value.isUndefined()) {
        return {};
    }
    if (!value.isArray()) {
        throw SeedError(QStringLiteral("%1 must be a list of texts.").arg(where));
    }
    QStringList result;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString()) {
            throw SeedError(QStringLiteral("%1 must be a list of texts.").arg(where));
        }
        result.append(item.toString());
    }
    return result;
}

// Settings are stored as text: true becomes "1", the number 90 becomes "90", and null, a list or
// an object becomes an empty string.
QString SettingText(const QJsonValue& value) {
    if (value.isBool()) {
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (value.isDouble()) {
        return QString::number(value.toInteger());
    }
    return value.toString();
}

// The queued closures capture `this`, so a reader must stay where it is, uncopied and unmoved,
// until Save has returned. Read has to come first, as Save works only on what Read queued.
class SeedReader {
  public:
    SeedReader(Store& store, const QSet<QString>& applicationProcedures)
        : store_(store), applicationProcedures_(applicationProcedures) {}

    // Settings come first because ReadUser needs the verify code lifetime found there. Contexts
    // are queued ahead of users, so they are stored before the grants that name them.
    void Read(const QJsonObject& root) {
        ReadSettings(root.value(QLatin1String("settings")).toObject());
        store_.SetLines(QStringLiteral("intro"),
                        TextList(root.value(QLatin1String("intro")), QStringLiteral("\"intro\"")));
        store_.SetSetting(QStringLiteral("verify_help"), OptionalText(root, "verify_help"));
        // A missing section reads as an empty array and is skipped. An entry that is not an object
        // reads as an empty one and then fails the check of its required fields.
        for (const QJsonValue& context : root.value(QLatin1String("contexts")).toArray()) {
            ReadContext(context.toObject());
        }
        for (const QJsonValue& user : root.value(QLatin1String("users")).toArray()) {
            ReadUser(user.toObject());
        }
        for (const QJsonValue& peer : root.value(QLatin1String("peers")).toArray()) {
            ReadPeer(peer.toObject());
        }
        for (const QJsonValue& app : root.value(QLatin1String("remote_applications")).toArray()) {
            ReadRemoteApplication(app.toObject());
        }
    }

    // Hashes everything at once on every core, then stores it.
    void Save() {
        // blockingMap works on the jobs in place and returns when all are done. No lock is needed
        // as each call writes only its own job, and the salt is fetched once up front so that the
        // workers never call the store.
        QtConcurrent::blockingMap(jobs_, [salt = store_.DatabaseSalt()](HashJob& job) {
            job.result =
                job.lookup ? CodeHash::LookupKey(job.text, salt) : CodeHash::Hash(job.text);
        });
        // An empty result marks a failed hash. All of them are checked before the first queued
        // write, so no closure can store an empty hash.
        for (const HashJob& job : jobs_) {
            if (job.result.isEmpty()) {
                throw SeedError(QStringLiteral("Hashing a code failed; is memory short?"));
            }
        }
        // The first write to fail ends the loop; the exception makes LoadSeed roll back those
        // already done.
        for (const auto& write : writes_) {
            if (!write()) {
                throw SeedError(
                    QStringLiteral("The seed could not be stored; is an entry there"
                                   " twice?"));
            }
        }
    }

  private:
    // Hands out an index, not a pointer, because a later push_back may move the jobs. Jobs are
    // never removed, so the index stays valid.
    std::size_t AddJob(const QString& text, bool lookup) {
        jobs_.push_back(HashJob{text, lookup, QString()});
        return jobs_.size() - 1;
    }
    const QString& Result(std::size_t job) const { return jobs_[job].result; }

    void ReadSettings(const QJsonObject& settings) {
        for (auto it = settings.begin(); it != settings.end(); ++it) {
            const QString key = it.key();
            if (key == QLatin1String("ccow_passcode")) {
                const QStringList parts = TextList(it.value(), QStringLiteral("\"ccow_passcode\""));
                // Captured by value, as in the other queued writes: the closure runs in Save, when
                // these locals are long gone.
                writes_.push_back([this, parts] {
                    return store_.SetLines(QStringLiteral("ccow_passcode"), parts);
                });
            } else if (SecretSettings.contains(key)) {
                const std::size_t job = AddJob(SettingText(it.value()), false);
                writes_.push_back([this, key, job] {
                    return store_.SetSetting(key + QStringLiteral("_hash"), Result(job));
                });
            } else {
                const QString value = SettingText(it.value());
                if (key == QLatin1String("verify_lifetime_days")) {
                    lifetimeDays_ = value.toLongLong();
                }
                writes_.push_back([this, key, value] { return store_.SetSetting(key, value); });
            }
        }
    }

    void ReadContext(const QJsonObject& context) {
        const QString name = RequiredText(context, "name", QStringLiteral("A context"));
        const QString where = QStringLiteral("Context \"%1\"").arg(name);
        const QStringList procedures = TextList(context.value(QLatin1String("procedures")), where);
        for (const QString& procedure : procedures) {
            if (!applicationProcedures_.contains(procedure)) {
                throw SeedError(QStringLiteral("%1 names the procedure \"%2\", which this server"
                                               " does not have.")
                                    .arg(where, procedure));
            }
        }
        writes_.push_back([this, name, procedures] { return store_.AddContext(name, procedures); });
    }

    void ReadUser(const QJsonObject& user) {
        // Built from the unchecked name so that the errors before the name check can still point
        // at the user.
        const QString where =
            QStringLiteral("User \"%1\"").arg(user.value(QLatin1String("name")).toString());
        UserRecord record;
        // toInteger gives 0 for a missing key, a text such as "12" and a fraction such as 1.5, so
        // the one test below refuses them all.
        record.duz = user.value(QLatin1String("duz")).toInteger();
        if (record.duz <= 0) {
            throw SeedError(
                QStringLiteral("%1: \"duz\" must be a whole number above 0.").arg(where));
        }
        // Normalized before the check and the hashing, so the form that is checked is the form
        // that is hashed.
        const QString access = CodeRules::Normalized(RequiredText(user, "access_code", where));
        const QString verify = CodeRules::Normalized(RequiredText(user, "verify_code", where));
        if (!CodeRules::IsWellFormedCode(access) || !CodeRules::IsWellFormedCode(verify)) {
            throw SeedError(QStringLiteral("%1: codes may not hold \";\", \"^\", blanks or control"
                                           " characters.")
                                .arg(where));
        }
        record.name = RequiredText(user, "name", where);
        record.standardName = OptionalText(user, "standard_name");
        record.title = OptionalText(user, "title");
        record.serviceSection = OptionalText(user, "service_section");
        record.language = OptionalText(user, "language");
        record.dtime = OptionalText(user, "dtime");
        record.zeid = OptionalText(user, "zeid");
        record.message = TextList(user.value(QLatin1String("message")), where);
        record.maySignOn = user.value(QLatin1String("may_sign_on")).toBool(true);
        const bool expired = user.value(QLatin1String("verify_code_expired")).toBool(false);
        // The value 1 is one second after the 1970 epoch and so already past. Otherwise the
        // default 90 days add 90 * 86400 = 7,776,000 seconds to the present time.
        record.verifyExpiresAt =
            expired ? 1 : QDateTime::currentSecsSinceEpoch() + lifetimeDays_ * SecondsPerDay;

        const std::size_t accessJob = AddJob(access, true);
        const std::size_t verifyJob = AddJob(verify, false);
        // The hash exists only once Save has run the jobs, so it goes into the closure's own copy
        // of the record, which is why the lambda is mutable.
        writes_.push_back([this, record, accessJob, verifyJob]() mutable {
            record.verifyHash = Result(verifyJob);
            return store_.AddUser(record, Result(accessJob));
        });
        // Queued after AddUser, so the user is stored before the divisions and grants.
        for (const QJsonValue& value : user.value(QLatin1String("divisions")).toArray()) {
            const QJsonObject division = value.toObject();
            DivisionRecord row{RequiredText(division, "number", where),
                               RequiredText(division, "name", where),
                               division.value(QLatin1String("default")).toBool(false)};
            writes_.push_back(
                [this, duz = record.duz, row] { return store_.AddDivision(duz, row); });
        }
        for (const QString& context :
             TextList(user.value(QLatin1String("contexts")), where + QStringLiteral(" contexts"))) {
            writes_.push_back(
                [this, duz = record.duz, context] { return store_.GrantContext(duz, context); });
        }
    }

    void ReadPeer(const QJsonObject& peer) {
        const QString name = RequiredText(peer, "name", QStringLiteral("A peer"));
        const std::size_t job =
            AddJob(RequiredText(peer, "secret", QStringLiteral("Peer \"%1\"").arg(name)), false);
        writes_.push_back([this, name, job] { return store_.AddPeer(name, Result(job)); });
    }

    void ReadRemoteApplication(const QJsonObject& object) {
        RemoteApplication app;
        app.name = RequiredText(object, "name", QStringLiteral("A remote application"));
        const QString where = QStringLiteral("Remote application \"%1\"").arg(app.name);
        const QString phrase = RequiredText(object, "key_phrase", where);
        if (phrase.contains(QLatin1Char('^'))) {
            throw SeedError(QStringLiteral("%1: the key phrase may not hold \"^\".").arg(where));
        }
        app.contexts = TextList(object.value(QLatin1String("contexts")), where);
        const QString server = OptionalText(object, "authenticating_server");
        const QString fixedPart = OptionalText(object, "fixed_part");
        // Equal emptiness means both are given or both are missing; only exactly one of the two
        // passes.
        if (server.isEmpty() == fixedPart.isEmpty()) {
            throw SeedError(QStringLiteral("%1 needs either \"authenticating_server\" or"
                                           " \"fixed_part\".")
                                .arg(where));
        }
        // Stays empty for an application with an authenticating server; the closure below then
        // leaves fixedPartHash as it is.
        std::optional<std::size_t> fixedJob;
        if (!server.isEmpty()) {
            const std::optional<HostPort> address = ParseHostPort(server);
            if (!address) {
                throw SeedError(
                    QStringLiteral("%1: \"%2\" is not an address and port.").arg(where, server));
            }
            app.authHost = address->host;
            app.authPort = address->port;
            app.peerSecret = RequiredText(object, "peer_secret", where);
        } else {
            fixedJob = AddJob(fixedPart, false);
            app.visitorName = RequiredText(object, "visitor_name", where);
        }
        const std::size_t phraseJob = AddJob(phrase, true);
        writes_.push_back([this, app, phraseJob, fixedJob]() mutable {
            if (fixedJob) {
                app.fixedPartHash = Result(*fixedJob);
            }
            return store_.AddRemoteApplication(app, Result(phraseJob));
        });
    }

    Store& store_;
    const QSet<QString>& applicationProcedures_;
    std::vector<HashJob> jobs_;
    std::vector<std::function<bool()>> writes_;
    qint64 lifetimeDays_ = 90;
};

}  // namespace

bool LoadSeed(const QString& path, Store& store, const QSet<QString>& applicationProcedures,
              QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read the seed file %1: %2").arg(path, file.errorString());
        return false;
    }
    if (file.size() > MaxSeedBytes) {
        error =
            QStringLiteral("The seed file %1 is larger than %2 bytes.").arg(path).arg(MaxSeedBytes);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Covers both text that does not parse, which gives a null document, and valid JSON whose top
    // level is an array.
    if (!document.isObject()) {
        error = QStringLiteral("The seed file %1 is not a JSON object: %2 at offset %3")
                    .arg(path, parseError.errorString())
                    .arg(parseError.offset);
        return false;
    }
    try {
        SeedReader reader(store, applicationProcedures);
        reader.Read(document.object());
        store.Begin();
        reader.Save();
        if (!store.Commit()) {
            error = QStringLiteral("The seed could not be stored.");
            store.Rollback();
            return false;
        }
    } catch (const SeedError& e) {
        store.Rollback();
        error = QStringLiteral("Seed file %1: %2").arg(path, e.Text());
        return false;
    }
    return true;
}
