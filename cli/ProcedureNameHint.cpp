/*
 * Guesses from the shape of the words whether an unquoted procedure name was split at its blanks,
 * and rebuilds the line with the name quoted.
 */
#include "linkor/cli/ProcedureNameHint.h"

#include <QRegularExpression>
#include "linkor/cli/LinkorText.h"

namespace {

bool LooksLikeNamePart(const QString& word) {
    static const QRegularExpression part(QStringLiteral("^[A-Z][A-Z0-9_.-]*$"));
    return part.match(word).hasMatch();
}

// Backslashes are doubled first; the other way round, those added before quotes would be doubled
// too.
QString Quoted(const QString& word) {
    QString escaped = word;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

}  // namespace

QString ProcedureNameHint(const QStringList& words) {
    if (words.size() < 2 || !LooksLikeNamePart(words.at(0)) || !LooksLikeNamePart(words.at(1))) {
        return {};
    }
    // The name runs on to the first word of another shape: ZQR EXAMPLE hello becomes "ZQR EXAMPLE"
    // hello.
    qsizetype nameWords = 2;
    while (nameWords < words.size() && LooksLikeNamePart(words.at(nameWords))) {
        ++nameWords;
    }
    QStringList meant{Quoted(words.mid(0, nameWords).join(QLatin1Char(' ')))};
    for (qsizetype i = nameWords; i < words.size(); ++i) {
        meant.append(words.at(i).contains(QLatin1Char(' ')) ? Quoted(words.at(i)) : words.at(i));
    }
    return LinkorText::tr("hint: procedure names with blanks must be quoted, as in: %1")
        .arg(meant.join(QLatin1Char(' ')));
}
