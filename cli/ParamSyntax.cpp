/*
 * Turns the command-line form of a parameter into a type and a value on a TParamRecord. ApplyParam
 * splits off the prefix, Expand then fetches the text from the argument, a file or standard input,
 * and ApplyList parses it as JSON for the two array kinds. Because the prefix is judged before
 * expansion, the contents of a file are never searched for one. Problems with the user's input
 * surface as UsageError.
 */
#include "linkor/cli/ParamSyntax.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include "linkor/base/Params.h"
#include "linkor/cli/CommandLine.h"
#include "linkor/cli/LinkorText.h"

namespace {

// In bytes; a file of exactly this size is still accepted.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

// TEXT as given, the contents of @FILE, or standard input for @-.
QString Expand(const QString& text, const std::function<QString()>& standardInput) {
    // Tested before the single @, so that a text can start with one: "@@home" gives "@home" and
    // opens no file.
    if (text.startsWith(QStringLiteral("@@"))) {
        return text.mid(1);
    }
    if (!text.startsWith(QLatin1Char('@'))) {
        return text;
    }
    // Tested before the file case, so a file named "-" has to be written as "@./-".
    if (text == QStringLiteral("@-")) {
        if (!standardInput) {
            throw UsageError(LinkorText::tr(
                "@- takes a parameter from standard input, which linkor shell reads its calls "
                "from; use @FILE, or linkor call."));
        }
        return standardInput();
    }
    const QString path = text.mid(1);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw UsageError(LinkorText::tr("Cannot read \"%1\": %2.").arg(path, file.errorString()));
    }
    if (file.size() > MaxFileSize) {
        throw UsageError(LinkorText::tr("\"%1\" is larger than 16 MiB.").arg(path));
    }
    // The read is bounded too, so a file that grows after the size check cannot fill the memory.
    return QString::fromUtf8(file.read(MaxFileSize + 1));
}

// Numbers are written again from a double, so 12 gives "12" but 1.50 gives "1.5". A value whose
// spelling matters has to be a JSON string.
QString ScalarText(const QJsonValue& value, const QString& kind) {
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        return QString::number(value.toDouble(), 'g', 17);
    }
    // A JSON document holds only an array or an object at its top, so the bad value is wrapped in
    // an array: true is shown as [true].
    throw UsageError(
        LinkorText::tr("A %1 entry holds a text or a number, not %2.")
            .arg(kind, QString::fromUtf8(
                           QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))));
}

void ApplyList(const QString& json, const QString& kind, TParamRecord& record) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        throw UsageError(LinkorText::tr("%1: expected a JSON array of [subscript, value] pairs%2.")
                             .arg(kind, error.error != QJsonParseError::NoError
                                            ? LinkorText::tr(" (%1 at offset %2)")
                                                  .arg(error.errorString())
                                                  .arg(error.offset)
                                            : QString()));
    }
    for (const QJsonValue& entry : document.array()) {
        const QJsonArray pair = entry.toArray();
        // toArray() gives an empty array for an entry that is not one, so taking the pair before
        // this check does no harm.
        if (!entry.isArray() || pair.size() != 2) {
            throw UsageError(
                LinkorText::tr("%1: every entry is a pair [subscript, value].").arg(kind));
        }
        const QString subscript = ScalarText(pair.at(0), kind);
        if (subscript.isEmpty()) {
            throw UsageError(LinkorText::tr("%1: a subscript cannot be empty.").arg(kind));
        }
        // Pairs are stored as they are checked: when the third is bad, the first two are already
        // in the record.
        record.Mult()->SetFMultiple(subscript, ScalarText(pair.at(1), kind));
    }
}

}  // namespace

void ApplyParam(const QString& text, TParamRecord& record,
                const std::function<QString()>& standardInput) {
    // Only the first colon splits, so "literal:list:x" sends the text "list:x". A leading colon
    // gives no prefix.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString prefix = colon > 0 ? text.left(colon) : QString();
    const QString rest = colon > 0 ? text.mid(colon + 1) : QString();
    if (prefix == QStringLiteral("literal")) {
        record.SetPType(TParamType::literal);
        record.SetValue(Expand(rest, standardInput));
    } else if (prefix == QStringLiteral("reference")) {
        record.SetPType(TParamType::reference);
        record.SetValue(Expand(rest, standardInput));
    } else if (prefix == QStringLiteral("stream")) {
        record.SetPType(TParamType::stream);
        record.SetValue(Expand(rest, standardInput));
    } else if (prefix == QStringLiteral("empty")) {
        if (!rest.isEmpty()) {
            throw UsageError(LinkorText::tr("empty: takes nothing after the colon."));
        }
        record.SetPType(TParamType::empty);
    } else if (prefix == QStringLiteral("list")) {
        record.SetPType(TParamType::list);
        ApplyList(Expand(rest, standardInput), prefix, record);
    } else if (prefix == QStringLiteral("global")) {
        record.SetPType(TParamType::global);
        ApplyList(Expand(rest, standardInput), prefix, record);
    } else {
        // An unknown prefix is part of the text, so the whole of it is used: "12:30" stays
        // "12:30". The word "empty" without its colon also ends up here.
        record.SetPType(TParamType::literal);
        record.SetValue(Expand(text, standardInput));
    }
}
