/*
 * Enciphers and deciphers text by translating it between two rows of a 20-row substitution table.
 * The first and last character of an enciphered text name the two rows, so deciphering needs
 * nothing besides the text and the same table. The table is loaded on first use and then kept in
 * one process-wide slot, which a caller may empty or fill with rows of its own.
 */
#include "linkor/util/ZQRHash.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include "linkor/base/Exception.h"
#include "linkor/base/MFunStr.h"

extern const char CipherTableData[];
extern const std::size_t CipherTableData_size;

namespace {

// Row numbers 0 to 19 are written as the characters with codes 32 to 51, space to '3'.
constexpr int MarkerBase = 32;

QString CipherAlphabet() {
    QString alphabet;
    for (int code = 32; code <= 126; ++code) {
        if (code != '^') {
            alphabet += QChar(code);
        }
    }
    return alphabet;
}

// An empty optional means that no table is loaded yet and makes the next CipherTable() load one.
std::optional<CipherRows>& ActiveTable() {
    static std::optional<CipherRows> table;
    return table;
}

}  // namespace

CipherRows ParseCipherTable(const QByteArray& fileText) {
    QByteArray text = fileText;
    // One final line break is dropped after this, so a file of 20 terminated lines does not split
    // into 21 with an empty last one.
    text.replace("\r\n", "\n");
    if (text.endsWith('\n')) {
        text.chop(1);
    }
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() != CipherRowCount) {
        throw Exception(QStringLiteral("The cipher table has %1 lines; it must have %2.")
                            .arg(lines.size())
                            .arg(CipherRowCount));
    }
    const QString alphabet = CipherAlphabet();
    CipherRows rows;
    for (int row = 0; row < CipherRowCount; ++row) {
        const QString line = QString::fromLatin1(lines[row]);
        QSet<QChar> seen;
        for (const QChar c : line) {
            if (alphabet.contains(c)) {
                seen.insert(c);
            }
        }
        // Both tests are needed: 94 characters of which 94 are distinct and in the alphabet means
        // that each occurs exactly once. One duplicate leaves the set at 93.
        if (line.size() != CipherRowLength || seen.size() != CipherRowLength) {
            throw Exception(
                QStringLiteral("Line %1 of the cipher table is not an ordering of the %2 "
                               "printable characters from space to tilde without the caret.")
                    .arg(row + 1)
                    .arg(CipherRowLength));
        }
        rows[row] = line;
    }
    return rows;
}

const CipherRows& BuiltInCipherTable() {
    static const CipherRows rows =
        ParseCipherTable(QByteArray(CipherTableData, static_cast<qsizetype>(CipherTableData_size)));
    return rows;
}

const CipherRows& CipherTable() {
    auto& table = ActiveTable();
    if (!table) {
        const QString path =
            ReadRegistryString(RegistryRoot::LocalMachine, CipherTableKey, CipherTableValue);
        if (path.isEmpty()) {
            table = BuiltInCipherTable();
        } else {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                throw Exception(QStringLiteral("The cipher table file \"%1\" cannot be read: %2")
                                    .arg(path, file.errorString()));
            }
            // A table is under 2 KiB; anything much larger is not one.
            constexpr qint64 MaxTableFileSize = 64 * 1024;
            if (file.size() > MaxTableFileSize) {
                throw Exception(
                    QStringLiteral("The cipher table file \"%1\" is too large to be a table of "
                                   "%2 lines of %3 characters.")
                        .arg(path)
                        .arg(CipherRowCount)
                        .arg(CipherRowLength));
            }
            // The slot is filled only after parsing succeeds, so after a throw the next call tries
            // again.
            table = ParseCipherTable(file.readAll());
        }
    }
    return *table;
}

void ReloadCipherTable() {
    ActiveTable().reset();
}

void UseCipherTable(const CipherRows& rows) {
    ActiveTable() = rows;
}

QString Encipher(const QString& Text) {
    const CipherRows& rows = CipherTable();
    auto* random = QRandomGenerator::system();
    const int a = static_cast<int>(random->bounded(CipherRowCount));
    int b = a;
    while (b == a) {
        b = static_cast<int>(random->bounded(CipherRowCount));
    }
    // With a = 3 and b = 17 the result starts with '#' (35) and ends with '1' (49).
    return QChar(a + MarkerBase) + TranslateChars(Text, rows[a], rows[b]) + QChar(b + MarkerBase);
}

std::optional<QString> TryDecipher(const QString& Text) {
    if (Text.size() < 2) {
        return std::nullopt;
    }
    const int a = Text.front().unicode() - MarkerBase;
    const int b = Text.back().unicode() - MarkerBase;
    // Checked before the table is fetched, so a malformed text neither loads a table nor throws
    // over a bad one.
    if (a < 0 || a >= CipherRowCount || b < 0 || b >= CipherRowCount) {
        return std::nullopt;
    }
    const CipherRows& rows = CipherTable();
    // Swapping the rows undoes the translation made by Encipher.
    return TranslateChars(Text.mid(1, Text.size() - 2), rows[b], rows[a]);
}

QString Decipher(const QString& Text) {
    return TryDecipher(Text).value_or(QString());
}
