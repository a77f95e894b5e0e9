/*
 * Loads a JSON list of identities into a hash and looks them up by certificate name. Loading is
 * all or nothing: one bad entry refuses the whole file with a reason, so a loaded object holds at
 * least one identity and no empty field. Lookups afterwards neither read the file nor change the
 * hash.
 */
#include "linkor/server/sts/Identities.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The file limit is in bytes, the field limit in QString characters.
constexpr qint64 MaxFileBytes = 1024 * 1024;
constexpr qsizetype MaxFieldLength = 256;

}  // namespace

std::optional<Identities> Identities::Load(const QString& path, QString& error) {
    QFile file(path);
    // The size is tested first, so an oversized file is never read into memory. A missing file has
    // size 0 and fails at the open instead.
    if (file.size() > MaxFileBytes || !file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read the identities %1.").arg(path);
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("The identities %1 are not valid JSON: %2")
                    .arg(path, parseError.errorString());
        return std::nullopt;
    }
    Identities identities;
    // A document of another shape, such as a top-level array, gives an empty list here rather than
    // an error; the check after the loop refuses it.
    const QJsonArray list = document.object().value(QStringLiteral("identities")).toArray();
    for (const QJsonValue& entry : list) {
        const QJsonObject object = entry.toObject();
        // A missing field or one that is not a string reads as empty text, so the loop below
        // catches both.
        const QString name = object.value(QStringLiteral("certificate_name")).toString();
        const FederatedIdentity identity{object.value(QStringLiteral("upn")).toString(),
                                         object.value(QStringLiteral("subject_id")).toString(),
                                         object.value(QStringLiteral("secid")).toString()};
        for (const QString& field : {name, identity.upn, identity.subjectId, identity.secid}) {
            if (field.isEmpty() || field.size() > MaxFieldLength) {
                error = QStringLiteral(
                            "Each identity in %1 needs certificate_name, upn, "
                            "subject_id and secid, each at most %2 characters.")
                            .arg(path)
                            .arg(MaxFieldLength);
                return std::nullopt;
            }
        }
        // When a certificate name occurs twice, the later entry replaces the earlier one.
        identities.byName_.insert(name, identity);
    }
    if (identities.byName_.isEmpty()) {
        error = QStringLiteral("The identities %1 name no identity.").arg(path);
        return std::nullopt;
    }
    return identities;
}

// The match is exact, including upper and lower case.
std::optional<FederatedIdentity> Identities::ForCertificateName(const QString& name) const {
    const auto found = byName_.constFind(name);
    if (found == byName_.constEnd()) {
        return std::nullopt;
    }
    return *found;
}
