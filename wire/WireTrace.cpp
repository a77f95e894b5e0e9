/*
 * Builds the text of trace entries for calls to the server: Request for what goes out, Reply and
 * Failure for what comes back. Request and Reply look the procedure up in RedactionTable first,
 * and where its entry marks the parameters or the reply data as secret, sizes are written in place
 * of those values. Other texts pass through Shown, which quotes, escapes and shortens them. The
 * functions return strings and write no log themselves.
 */
#include "linkor/wire/WireTrace.h"

#include <QStringList>
#include <QTime>
#include <algorithm>

#include "linkor/base/Params.h"
#include "linkor/wire/ServerProcedures.h"

Q_LOGGING_CATEGORY(lcWire, "linkor.wire", QtWarningMsg)

namespace WireTrace {

namespace {

constexpr qsizetype MaxShownCharacters = 200;
constexpr int MaxShownEntries = 10;
constexpr int MaxShownLines = 5;

// Compares the exact name and takes the first match. Null means the procedure has no entry, and
// its values are then shown, so a procedure that carries a secret needs a row in the table.
const Redaction* RedactionFor(const QString& procedure) {
    const std::vector<Redaction>& table = RedactionTable();
    const auto found = std::find_if(table.begin(), table.end(), [&](const Redaction& entry) {
        return entry.procedure == procedure;
    });
    return found == table.end() ? nullptr : &*found;
}

QString Now() {
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString Hidden(qsizetype bytes) {
    return QStringLiteral("<redacted %1 bytes>").arg(bytes);
}

// A text in quotes, control characters escaped, cut after a few hundred
// characters: the trace stays one readable line per item.
QString Shown(const QString& text) {
    QString shown = QStringLiteral("\"");
    // The cut comes before the escaping, so no escape is split, and the result may be longer than
    // the limit: a line feed becomes \x0a, four characters for one.
    for (const QChar c : text.left(MaxShownCharacters)) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            shown += QLatin1Char('\\');
            shown += c;
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            shown += c;
        }
    }
    shown += QLatin1Char('"');
    // Exactly 200 characters are shown whole; of 201 the last is dropped and the dots are added.
    if (text.size() > MaxShownCharacters) {
        shown += QStringLiteral("...");
    }
    return shown;
}

QString TypeName(TParamType type) {
    switch (type) {
        case TParamType::literal:
            return QStringLiteral("literal");
        case TParamType::reference:
            return QStringLiteral("reference");
        case TParamType::list:
            return QStringLiteral("list");
        case TParamType::global:
            return QStringLiteral("global");
        case TParamType::empty:
            return QStringLiteral("empty");
        case TParamType::stream:
            return QStringLiteral("stream");
        case TParamType::undefined:
            break;
    }
    return QStringLiteral("undefined");
}

QString ListParameter(const TMult& list, bool hidden) {
    qsizetype bytes = 0;
    QStringList entries;
    // The walk goes on past the tenth entry because a hidden list reports the total size of its
    // values. Hiding drops the subscripts as well as the values.
    for (int i = 0; i < list.Count(); ++i) {
        const QString value = list.ValueAt(i);
        bytes += value.size();
        if (!hidden && i < MaxShownEntries) {
            entries.append(Shown(list.Subscript(i)) + QLatin1Char('=') + Shown(value));
        }
    }
    QString text = QStringLiteral("%1 entries").arg(list.Count());
    if (hidden) {
        return text + QLatin1Char(' ') + Hidden(bytes);
    }
    if (!entries.isEmpty()) {
        text += QLatin1Char(' ') + entries.join(QLatin1Char(' '));
    }
    if (list.Count() > MaxShownEntries) {
        text += QStringLiteral(" ...");
    }
    return text;
}

QString Parameter(int index, TParamRecord& record, bool hidden) {
    QString text = QStringLiteral("  [%1] %2 ").arg(index).arg(TypeName(record.PType()));
    // Lists and globals are traced from the entries in Mult, the other types from the single text
    // in Value.
    if (record.PType() == TParamType::list || record.PType() == TParamType::global) {
        return text + ListParameter(*record.Mult(), hidden);
    }
    text += QStringLiteral("%1 bytes ").arg(record.Value().size());
    return text + (hidden ? Hidden(record.Value().size()) : Shown(record.Value()));
}

}  // namespace

const std::vector<Redaction>& RedactionTable() {
    using namespace ServerProcedure;
    // Built on first use and shared from then on. RedactionFor hands out pointers into it, so the
    // entries must stay where they are.
    static const std::vector<Redaction> table = {
        {AvCode, true, false},            // the code pair, or an application handle
        {ChangeVerifyCode, true, false},  // the old and the new verify codes
        {SignonSetup, true, false},       // a visitor's security phrase
        {EssoValidate, true, false},      // the federated token
        {IamBindUser, true, false},       // the identity-binding secret
        {GetToken, false, true},          // the hand-off token
        {GetCcowToken, false, true},      // the shared-context token
        {CcowVaultParam, false, true},    // the context manager's passcode parts
        {SetVisitor, false, true},        // the visitor token
    };
    return table;
}

QString Request(const QString& procedure, const QString& version, TParams* parameters) {
    const Redaction* redaction = RedactionFor(procedure);
    const bool hidden = redaction != nullptr && redaction->parameters;
    const int count = parameters != nullptr ? parameters->Size() : 0;
    // Each arg call fills the lowest placeholders left: the first takes %1 to %3, so count lands
    // in %4. Reordering the calls would swap the values.
    QString text = QStringLiteral("%1 -> %2 version %3, %4 parameters")
                       .arg(Now(), Shown(procedure), Shown(version))
                       .arg(count);
    for (int i = 0; i < count; ++i) {
        text += QLatin1Char('\n') + Parameter(i, *(*parameters)[i], hidden);
    }
    return text;
}

QString Reply(const QString& procedure, const QString& security, const QString& application,
              const QString& data, std::chrono::milliseconds took) {
    const Redaction* redaction = RedactionFor(procedure);
    QString text = QStringLiteral("%1 <- %2 in %3 ms, security %4, application %5, %6 bytes")
                       .arg(Now(), Shown(procedure))
                       .arg(took.count())
                       .arg(Shown(security), Shown(application))
                       .arg(data.size());
    if (redaction != nullptr && redaction->reply) {
        return text + QLatin1Char(' ') + Hidden(data.size());
    }
    // Empty data still splits into one empty line, and a closing line break adds one: two lines
    // that each end in a break count as 3. Of 7 lines, 0 to 4 are shown, followed by "... 7 lines
    // in all".
    const QStringList lines = data.split(QStringLiteral("\r\n"));
    for (int i = 0; i < std::min<int>(MaxShownLines, static_cast<int>(lines.size())); ++i) {
        text += QStringLiteral("\n  line %1: %2").arg(i).arg(Shown(lines.at(i)));
    }
    if (lines.size() > MaxShownLines) {
        text += QStringLiteral("\n  ... %1 lines in all").arg(lines.size());
    }
    return text;
}

QString Failure(const QString& procedure, const QString& message, std::chrono::milliseconds took) {
    return QStringLiteral("%1 <- %2 failed after %3 ms: %4")
        .arg(Now(), Shown(procedure))
        .arg(took.count())
        .arg(Shown(message));
}

}  // namespace WireTrace
