/*
 * Checks a substitution cipher that draws two different rows of a 20-row table, swaps characters
 * from one to the other and puts a marker for each row at the two ends of the text. The helpers
 * turn a table into text, write it to a file and name that file in a registry setting, so the last
 * tests follow a table from disk through parsing into Encipher and Decipher. The table in force is
 * shared by the tests, which is why each change of the setting is followed by a reload.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <functional>

#include "linkor/base/Exception.h"
#include "linkor/base/MFunStr.h"
#include "linkor/util/ZQRHash.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RegistrySandbox.h"

namespace {

// Twenty rows give 20 * 19 = 380 ordered pairs of different rows, so 300 draws cannot meet them
// all. The rounds sample the random choice; a separate Decipher test walks every pair.
constexpr int Rounds = 300;

// Space to '~' is codes 32 to 126, which is 95 characters, and leaving out '^' makes 94. A caret
// in a row could add or remove a piece boundary in enciphered text.
QString Alphabet() {
    QString alphabet;
    for (char c = ' '; c <= '~'; ++c) {
        if (c != '^') {
            alphabet += QLatin1Char(c);
        }
    }
    return alphabet;
}

// The last row gets a line end too. The rows are ASCII, so toLatin1 gives one byte per character
// and a row with "\n" takes 94 + 1 = 95 bytes, the stride used below to patch and cut the text.
QByteArray TableText(const CipherRows& rows, const char* lineEnd = "\n") {
    QByteArray text;
    for (const QString& row : rows) {
        text += row.toLatin1() + lineEnd;
    }
    return text;
}

// A valid table other than the built-in one: every row reversed.
CipherRows ReversedRows() {
    // Reversal keeps each row an ordering of the same characters and keeps distinct rows distinct,
    // so the parser's rules still hold.
    CipherRows rows = BuiltInCipherTable();
    for (QString& row : rows) {
        std::reverse(row.begin(), row.end());
    }
    return rows;
}

// The name is fixed, so a second call in the same directory replaces the first file. QFile closes
// on return, which puts the bytes on disk before the caller has the path read.
QString WriteFile(const QString& directory, const QByteArray& bytes) {
    const QString path = QDir(directory).filePath(QStringLiteral("table.txt"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// An unusable file must not raise here: the tests call this outside ErrorOf and expect the error
// from the first use of the table.
void NameTableFile(const QString& path) {
    WriteRegistryString(RegistryRoot::LocalMachine, CipherTableKey, CipherTableValue, path);
    ReloadCipherTable();
}

// An empty result means that no Exception was raised or that its message was empty. Exceptions of
// other types pass through and fail the test.
QString ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& error) {
        return error.Message();
    }
    return QString();
}

TEST(CipherTable, BuiltInRowsAreTwentyDistinctOrderingsOfTheNinetyFour) {
    const CipherRows& rows = BuiltInCipherTable();
    QString sortedAlphabet = Alphabet();
    std::sort(sortedAlphabet.begin(), sortedAlphabet.end());
    QSet<QString> distinct;
    for (const QString& row : rows) {
        // Equal sorted strings prove three things at once: the right length, no repeated character
        // and no foreign one.
        QString sorted = row;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, sortedAlphabet);
        distinct.insert(row);
    }
    EXPECT_EQ(distinct.size(), CipherRowCount) << "two equal rows would encipher as nothing";
    EXPECT_EQ(CipherTable(), rows) << "without a setting the built-in table is used";
}

TEST(Encipher, MarkersDifferAndNameRowsZeroToNineteen) {
    QSet<QString> results;
    for (int round = 0; round < Rounds; ++round) {
        const QString enciphered = Encipher(QStringLiteral("secret"));
        // Six characters of text plus one marker at each end. A marker is the row index plus 32,
        // so rows 0 to 19 appear as codes 32 to 51.
        ASSERT_EQ(enciphered.size(), 8);
        const int a = enciphered.front().unicode();
        const int b = enciphered.back().unicode();
        EXPECT_NE(a, b);
        EXPECT_GE(a, 32);
        EXPECT_LE(a, 51);
        EXPECT_GE(b, 32);
        EXPECT_LE(b, 51);
        results.insert(enciphered);
    }
    EXPECT_GT(results.size(), 1) << "rows are drawn anew on every call";
}

TEST(Encipher, RoundTripsWhateverRowsAreDrawn) {
    const QString texts[] = {
        QString(),
        QStringLiteral("a"),
        QStringLiteral("access;verify"),
        Alphabet(),
        QStringLiteral("old^new^new"),
        QStringLiteral("tab\there, bell\a, DEL\x7f"),
        QStringLiteral("Grüße € 中文"),
        QStringLiteral("-35^phrase^token"),
    };
    for (const QString& text : texts) {
        for (int round = 0; round < Rounds; ++round) {
            const QString enciphered = Encipher(text);
            ASSERT_EQ(Decipher(enciphered), text) << enciphered.toStdString();
        }
    }
}

TEST(Decipher, ReversesEveryPairOfRows) {
    const CipherRows& rows = CipherTable();
    const QString text = Alphabet() + QStringLiteral("^\x01 é");
    for (int a = 0; a < CipherRowCount; ++a) {
        for (int b = 0; b < CipherRowCount; ++b) {
            if (a == b) {
                continue;
            }
            // Builds the cipher text by hand, without Encipher, so that the pair is chosen and not
            // drawn. For rows 1 and 2 the markers are '!' (33) and '"' (34).
            const QString enciphered =
                QChar(a + 32) + TranslateChars(text, rows[a], rows[b]) + QChar(b + 32);
            EXPECT_EQ(Decipher(enciphered), text) << "rows " << a << " and " << b;
        }
    }
}

TEST(Encipher, CharactersOutsideTheNinetyFourPassUnchanged) {
    const QString outside = QStringLiteral("^^\t\x7f\r\né€");
    for (int round = 0; round < 20; ++round) {
        const QString enciphered = Encipher(outside);
        EXPECT_EQ(enciphered.mid(1, enciphered.size() - 2), outside);
    }
    const QString enciphered = Encipher(QStringLiteral("ab^cd^"));
    // The two carets give three pieces: the first marker with two characters, two characters, and
    // the closing marker alone. Markers stop at code 51, so none of them can be the caret (94).
    EXPECT_EQ(GetPiece(enciphered, PieceDelimiter, 3), QString(QChar(enciphered.back())))
        << "a caret stays where it was, so the text can stand as pieces";
}

TEST(TryDecipher, TellsMalformedTextsFromAnEncipheredEmptyOne) {
    EXPECT_EQ(TryDecipher(Encipher(QString())), std::optional<QString>(QString()));
    // One text is empty, one too short for two markers, and the others have a marker just outside
    // 32 to 51. 0x2020 is there because its low byte, 0x20, would pass as row 0 if the character
    // were cut to eight bits.
    const QString malformed[] = {
        QString(),
        QStringLiteral("!"),
        QString(QChar(31)) + QStringLiteral("abc!"),
        QStringLiteral("!abc") + QChar(52),
        QStringLiteral("4abc!"),
        QString(QChar(0x2020)) + QStringLiteral("abc!"),
    };
    for (const QString& text : malformed) {
        EXPECT_FALSE(TryDecipher(text).has_value()) << text.toStdString();
        EXPECT_TRUE(Decipher(text).isEmpty()) << text.toStdString();
    }
}

TEST(ParseCipherTable, AcceptsTheTableWithAnyLineEnding) {
    const CipherRows& rows = BuiltInCipherTable();
    EXPECT_EQ(ParseCipherTable(TableText(rows)), rows);
    EXPECT_EQ(ParseCipherTable(TableText(rows, "\r\n")), rows);
    QByteArray withoutLastEnd = TableText(rows);
    withoutLastEnd.chop(1);
    EXPECT_EQ(ParseCipherTable(withoutLastEnd), rows);
}

TEST(ParseCipherTable, RefusesWhatIsNotTwentyOrderingsAndSaysWhere) {
    const CipherRows& rows = BuiltInCipherTable();
    auto withRow = [&](int index, const QString& row) {
        CipherRows changed = rows;
        changed[index] = row;
        return TableText(changed);
    };
    QString duplicate = rows[4];
    // Overwriting keeps the row at 94 characters, so a length check alone would not catch it.
    duplicate[0] = duplicate[1];
    QString withCaret = rows[6];
    withCaret[10] = QLatin1Char('^');
    QString withTab = rows[7];
    withTab[3] = QLatin1Char('\t');
    QByteArray nonAscii = TableText(rows);
    nonAscii[5 * 95 + 2] = '\xE9';
    QByteArray twentyOne = TableText(rows) + rows[0].toLatin1() + "\n";
    QByteArray nineteen = TableText(rows);
    nineteen.chop(95);

    struct Case {
        const char* what;
        QByteArray text;
        const char* message;
    };
    // Row indexes count from 0 and reported lines from 1. One final line end is accepted, but a
    // second one starts a 21st line, and a trailing space counts as a 95th character and is not
    // trimmed.
    const Case cases[] = {
        {"empty file", QByteArray(), "has 1 lines; it must have 20"},
        {"nineteen lines", nineteen, "has 19 lines; it must have 20"},
        {"twenty-one lines", twentyOne, "has 21 lines; it must have 20"},
        {"blank line at the end", TableText(rows) + "\n", "has 21 lines"},
        {"short row", withRow(2, rows[2].left(93)), "Line 3 of the cipher table"},
        {"long row", withRow(3, rows[3] + QLatin1Char('x')), "Line 4 of the cipher table"},
        {"repeated character", withRow(4, duplicate), "Line 5 of the cipher table"},
        {"caret in a row", withRow(6, withCaret), "Line 7 of the cipher table"},
        {"tab in a row", withRow(7, withTab), "Line 8 of the cipher table"},
        {"byte above 127", nonAscii, "Line 6 of the cipher table"},
        {"trailing space", withRow(19, rows[19] + QLatin1Char(' ')), "Line 20 of the cipher table"},
    };
    for (const Case& c : cases) {
        const QString message = ErrorOf([&] { ParseCipherTable(c.text); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message)))
            << c.what << ": \"" << message.toStdString() << "\"";
    }
}

TEST(CipherTableFile, AValidFileNamedByTheSettingIsUsed) {
    RegistrySandbox sandbox;
    const CipherRows reversed = ReversedRows();
    NameTableFile(WriteFile(sandbox.Path(), TableText(reversed, "\r\n")));
    // This comparison is what tells the two tables apart: reversing both rows of a pair leaves the
    // same characters facing each other, so the cipher text would be the same.
    ASSERT_EQ(CipherTable(), reversed);

    const QString text = QStringLiteral("access;verify");
    for (int round = 0; round < 50; ++round) {
        const QString enciphered = Encipher(text);
        const int a = enciphered.front().unicode() - 32;
        const int b = enciphered.back().unicode() - 32;
        EXPECT_EQ(enciphered.mid(1, enciphered.size() - 2),
                  TranslateChars(text, reversed[a], reversed[b]));
        EXPECT_EQ(Decipher(enciphered), text);
    }

    DeleteRegistryValue(RegistryRoot::LocalMachine, CipherTableKey, CipherTableValue);
    ReloadCipherTable();
    EXPECT_EQ(CipherTable(), BuiltInCipherTable());
}

TEST(CipherTableFile, AnInvalidOrMissingFileIsRefusedWithAClearError) {
    RegistrySandbox sandbox;
    CipherRows broken = BuiltInCipherTable();
    broken[11][0] = broken[11][1];
    const QString path = WriteFile(sandbox.Path(), TableText(broken));
    NameTableFile(path);

    const QString message = ErrorOf([] { CipherTable(); });
    EXPECT_TRUE(message.contains(QStringLiteral("Line 12 of the cipher table")))
        << message.toStdString();
    EXPECT_THROW(Encipher(QStringLiteral("secret")), Exception)
        << "no code leaves enciphered with a table the server may not hold";
    // Both markers are well formed (rows 1 and 2), so the exception comes from the refused table
    // and not from the text.
    EXPECT_THROW(Decipher(QStringLiteral("!abc\"")), Exception);
    EXPECT_FALSE(ErrorOf([] { CipherTable(); }).isEmpty()) << "the refusal holds on later calls";

    const QString missing = QDir(sandbox.Path()).filePath(QStringLiteral("absent.txt"));
    NameTableFile(missing);
    const QString missingMessage = ErrorOf([] { CipherTable(); });
    EXPECT_TRUE(missingMessage.contains(missing)) << missingMessage.toStdString();
    EXPECT_TRUE(missingMessage.contains(QStringLiteral("cannot be read")));

    // A full table with "\r\n" takes 20 * 96 = 1920 bytes. These 102400 bytes hold no line end,
    // yet the error must speak of the size and not of a wrong number of lines.
    NameTableFile(WriteFile(sandbox.Path(), QByteArray(100 * 1024, 'x')));
    const QString largeMessage = ErrorOf([] { CipherTable(); });
    EXPECT_TRUE(largeMessage.contains(QStringLiteral("too large"))) << largeMessage.toStdString();
}

}  // namespace
