/*
 * Tests the text helpers that cut pieces out of delimited text, replace characters one for one and
 * drop line breaks. Most cases sit in tables whose rows are run through a single loop, so a new
 * case is a new row.
 */
#include <gtest/gtest.h>

#include <climits>

#include "linkor/base/MFunStr.h"
#include "tests/support/QtPrinters.h"

namespace {

// Pieces are counted from 1. A last of 0 asks for the first piece alone.
struct PieceCase {
    const char* text;
    const char* delimiter;
    int first;
    int last;
    const char* expected;
};

// Text without the delimiter is wholly piece 1. Ranges keep the delimiters between their pieces
// but gain none past the end: pieces 2 to 5 of "a^b" are just "b". Apart from 0, a last below
// first gives nothing, as for 3 to 2.
const PieceCase PieceCases[] = {
    {"a^b^c", "^", 2, 0, "b"},
    {"a^b^c", "^", 2, 3, "b^c"},
    {"a^b^c", "^", 1, 0, "a"},
    {"a^b^c", "^", 3, 3, "c"},
    {"abc", "^", 1, 0, "abc"},
    {"abc", "^", 2, 0, ""},
    {"abc", "^", 7, 0, ""},
    {"a^b", "^", 4, 0, ""},
    {"a^b", "^", 2, 5, "b"},
    {"a^^c", "^", 2, 3, "^c"},
    {"a^^c", "^", 2, 0, ""},
    {"a^b^", "^", 1, 3, "a^b"},
    {"a^b^", "^", 3, 0, ""},
    {"^a", "^", 1, 0, ""},
    {"^a", "^", 2, 0, "a"},
    {"^a", "^", 1, 2, "^a"},
    {"a--b", "--", 2, 0, "b"},
    {"a--b--c", "--", 1, 2, "a--b"},
    {"a-b--c", "--", 1, 0, "a-b"},
    {"a^b", "", 1, 0, "a^b"},
    {"a^b", "", 2, 0, ""},
    {"a^b^c", "^", 3, 2, ""},
    {"", "^", 1, 0, ""},
    {"", "^", 1, 3, ""},
    {"0;1", ";", 2, 0, "1"},
    // A range to the largest piece number ends with the text, not after
    // counting every number up to it.
    {"a^b^c", "^", 1, INT_MAX, "a^b^c"},
    {"a^b^c", "^", 2, INT_MAX, "b^c"},
    {"a^b^c", "^", INT_MAX, 0, ""},
};

TEST(GetPiece, CasesFromTheTable) {
    for (const PieceCase& c : PieceCases) {
        EXPECT_EQ(
            GetPiece(QString::fromUtf8(c.text), QString::fromUtf8(c.delimiter), c.first, c.last),
            QString::fromUtf8(c.expected))
            << "pieces " << c.first << " to " << c.last << " of \"" << c.text << "\" by \""
            << c.delimiter << "\"";
    }
}

TEST(GetPiece, LastDefaultsToFirst) {
    EXPECT_EQ(GetPiece(QStringLiteral("x^y^z"), PieceDelimiter, 2), QStringLiteral("y"));
}

TEST(GetPiece, ManyPiecesOfALongTextOneByOne) {
    QStringList numbers;
    for (int i = 1; i <= 2000; ++i) {
        numbers << QString::number(i);
    }
    const QString text = numbers.join(PieceDelimiter);
    // Steps of 199 sample pieces 1, 200, 399 and so on up to 1991, which covers the start, middle
    // and end of the text.
    for (int i = 1; i <= 2000; i += 199) {
        EXPECT_EQ(GetPiece(text, PieceDelimiter, i), QString::number(i));
    }
    EXPECT_EQ(GetPiece(text, PieceDelimiter, 1, 2000), text);
    EXPECT_EQ(GetPiece(text, PieceDelimiter, 1999, 2005), QStringLiteral("1999^2000"));
}

struct TranslateCase {
    const char* text;
    const char* from;
    const char* to;
    const char* expected;
};

TEST(TranslateChars, CasesFromTheTable) {
    // Each character is looked up in the from text and replaced by the one at the same position in
    // the to text. In "hello" with "lo" and "01", l becomes 0 and o becomes 1, giving "he001".
    const TranslateCase cases[] = {
        {"abc", "b", "x", "axc"},   {"hello", "lo", "01", "he001"}, {"a^b", "ab", "xy", "x^y"},
        {"aXa", "aa", "12", "1X1"},  // the first position of a character decides
        {"abc", "abc", "x", "x"},    // nothing where ToChars is shorter
        {"", "a", "b", ""},         {"abc", "", "", "abc"},         {"äöü", "ö", "o", "äoü"},
    };
    for (const TranslateCase& c : cases) {
        EXPECT_EQ(TranslateChars(QString::fromUtf8(c.text), QString::fromUtf8(c.from),
                                 QString::fromUtf8(c.to)),
                  QString::fromUtf8(c.expected))
            << "\"" << c.text << "\" from \"" << c.from << "\" to \"" << c.to << "\"";
    }
}

TEST(StripLineBreaks, RemovesOnlyCarriageReturnsAndLineFeeds) {
    EXPECT_EQ(StripLineBreaks(QStringLiteral("a\r\nb")), QStringLiteral("ab"));
    EXPECT_EQ(StripLineBreaks(QStringLiteral("\n\r\r\n")), QString());
    // The blank after the last escape is needed: without it the letter c would be read as another
    // hex digit.
    EXPECT_EQ(StripLineBreaks(QStringLiteral("a\tb\x0B\x0C c")), QStringLiteral("a\tb\x0B\x0C c"));
    // Characters whose low byte is 10 or 13 are not line breaks.
    const QString wide = QString(QChar(0x010A)) + QChar(0x010D) + QChar(0x2028) + QChar(0x0D0A);
    EXPECT_EQ(StripLineBreaks(wide + QStringLiteral("\r\n")), wide);
}

}  // namespace
