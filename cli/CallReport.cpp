/*
 * Writes the outcome of a call, either as plain lines or as one JSON object on a line. Both
 * CallReport methods branch on json_ first; the JSON branch goes through WriteJson, the text
 * branch of a failure through ReportFailure. Escaping depends on whether the stream written to is
 * a terminal. Each path flushes its stream before it returns, so results and failures appear in
 * the order of the calls.
 */
#include "linkor/cli/CallReport.h"

#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "linkor/cli/TerminalText.h"

namespace {

// Message texts use CR, CR LF or LF for their breaks.
QString WithLineFeeds(QString text) {
    // The pair goes first: replacing single CRs before it would turn "a\r\nb" into "a\n\nb", with
    // an empty line between.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The JSON writer leaves DEL and the C1 controls as they are; on a terminal
// they become \u escapes, which keep the line valid JSON.
QByteArray ForTerminal(const QByteArray& json) {
    const QString text = QString::fromUtf8(json);
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control) {
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            shown += c;
        }
    }
    return shown.toUtf8();
}

void WriteJson(const QJsonObject& object) {
    QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // A pipe or a file gets the writer's bytes unchanged.
    if (isatty(STDOUT_FILENO)) {
        line = ForTerminal(line);
    }
    line += '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

}  // namespace

void ReportFailure(const QString& text) {
    std::fprintf(stderr, "linkor: %s\n",
                 qUtf8Printable(ForOutput(STDERR_FILENO, WithLineFeeds(text))));
    std::fflush(stderr);
}

void CallReport::Succeeded(const QString& procedure, const QStringList& lines) const {
    if (json_) {
        WriteJson({{QStringLiteral("procedure"), procedure},
                   {QStringLiteral("ok"), true},
                   {QStringLiteral("lines"), QJsonArray::fromStringList(lines)}});
        return;
    }
    for (const QString& line : lines) {
        std::fprintf(stdout, "%s\n", qUtf8Printable(ForOutput(STDOUT_FILENO, line)));
    }
    std::fflush(stdout);
}

void CallReport::Failed(const QString& procedure, const QString& text,
                        std::optional<int> code) const {
    if (!json_) {
        ReportFailure(text);
        return;
    }
    // A null procedure, from a failure that belongs to no call, becomes JSON null, and so does a
    // code that is absent or 0.
    WriteJson({{QStringLiteral("procedure"), procedure.isNull() ? QJsonValue() : procedure},
               {QStringLiteral("ok"), false},
               {QStringLiteral("error"), WithLineFeeds(text)},
               {QStringLiteral("code"), code && *code != 0 ? QJsonValue(*code) : QJsonValue()}});
}
