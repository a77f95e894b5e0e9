/*
 * Pins down the line list of the rich edit control, its text search and its selection arithmetic.
 * Two table-driven suites do most of the work: one applies a change to a starting text and
 * compares the resulting lines, the other searches a fixed sentence within a range. The single
 * tests cover the line separator, the length limit for reading a line, and which operations raise
 * change events. In texts a line break is the pair CR LF, yet in positions and lengths it counts
 * as one character.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>

#include "linkor/util/ZQRRich20.h"

namespace {

QStringList Lines(TZQRRichEdit& edit) {
    return edit.Lines().ToStringList();
}

// One row of the table: the text to start from, the operation on the line list and the lines that
// must remain. The name becomes part of the test name, so it has to be unique and made of letters,
// digits or underscores.
struct LineCase {
    const char* name;
    QString startText;
    std::function<void(TRichEditStrings&)> change;
    QStringList expected;
};

class RichEditLines : public testing::TestWithParam<LineCase> {};

TEST_P(RichEditLines, FollowTheLineListRules) {
    const LineCase& c = GetParam();
    TZQRRichEdit edit;
    edit.Lines().SetText(c.startText);
    c.change(edit.Lines());
    EXPECT_EQ(Lines(edit), c.expected);
    // Count is checked apart from the list, so that a trailing break is not counted as an extra
    // empty line.
    EXPECT_EQ(edit.Lines().Count(), c.expected.size());
}

// Indexes outside the list are ignored without an error: with one line present, Insert at 5 or -1,
// Delete at 7 and Put at 4 change nothing. Adding after an unterminated line starts a new line,
// and deleting the last line leaves no empty one behind, whether or not it ended in a break.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichEditLines,
    testing::Values(
        LineCase{"AddToEmpty",
                 "",
                 [](TRichEditStrings& l) {
                     l.Add("abc");
                     l.Add("def");
                 },
                 {"abc", "def"}},
        LineCase{"AddAfterLineWithoutBreak",
                 "abc",
                 [](TRichEditStrings& l) { l.Add("def"); },
                 {"abc", "def"}},
        LineCase{"InsertAtStart",
                 "abc\r\ndef\r\n",
                 [](TRichEditStrings& l) { l.Insert(0, "first"); },
                 {"first", "abc", "def"}},
        LineCase{"InsertInMiddle",
                 "abc\r\ndef\r\n",
                 [](TRichEditStrings& l) { l.Insert(1, "mid"); },
                 {"abc", "mid", "def"}},
        LineCase{"InsertAboveCountDoesNothing",
                 "abc\r\n",
                 [](TRichEditStrings& l) { l.Insert(5, "far"); },
                 {"abc"}},
        LineCase{"InsertNegativeDoesNothing",
                 "abc\r\n",
                 [](TRichEditStrings& l) { l.Insert(-1, "x"); },
                 {"abc"}},
        LineCase{"DeleteLastLeavesNoEmptyLine",
                 "abc\r\ndef\r\n",
                 [](TRichEditStrings& l) { l.Delete(1); },
                 {"abc"}},
        LineCase{"DeleteLastWithoutBreak",
                 "abc\r\ndef",
                 [](TRichEditStrings& l) { l.Delete(1); },
                 {"abc"}},
        LineCase{
            "DeleteFirst", "abc\r\ndef\r\n", [](TRichEditStrings& l) { l.Delete(0); }, {"def"}},
        LineCase{"DeleteMissingDoesNothing",
                 "abc\r\n",
                 [](TRichEditStrings& l) { l.Delete(7); },
                 {"abc"}},
        LineCase{"PutReplacesLineText",
                 "abc\r\ndef\r\n",
                 [](TRichEditStrings& l) { l.Put(1, "xyz"); },
                 {"abc", "xyz"}},
        LineCase{"PutMissingDoesNothing",
                 "abc\r\n",
                 [](TRichEditStrings& l) { l.Put(4, "x"); },
                 {"abc"}},
        LineCase{"LoneBreaksSplitLines", "a\rb\nc\r\n", [](TRichEditStrings&) {}, {"a", "b", "c"}},
        LineCase{"AddStringsAddsEach",
                 "",
                 [](TRichEditStrings& l) {
                     l.AddStrings({"one", "two", "three"});
                 },
                 {"one", "two", "three"}}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(RichEditLinesText, IsSeparatedByCrLfAndEmptyControlHasNoLines) {
    TZQRRichEdit edit;
    EXPECT_EQ(edit.Lines().Count(), 0);
    EXPECT_EQ(edit.Lines().Get(0), QString());
    edit.Lines().Add("abc");
    edit.Lines().Add("def");
    EXPECT_EQ(edit.Lines().Text(), QStringLiteral("abc\r\ndef\r\n"));
}

TEST(RichEditLinesText, ReadingALineStopsAt4096Characters) {
    TZQRRichEdit edit;
    // The line is 5000 characters long, but Get returns only the first MaxLineLength of them.
    edit.Lines().Add(QString(5000, QLatin1Char('x')));
    EXPECT_EQ(edit.Lines().Get(0).size(), TRichEditStrings::MaxLineLength);
}

TEST(RichEditLinesText, ClearResetsModifiedAndSetTextRaisesNoChange) {
    TZQRRichEdit edit;
    int changes = 0;
    edit.OnChange = [&changes](QObject*) { ++changes; };
    edit.Lines().SetText("quiet\r\n");
    EXPECT_EQ(changes, 0);
    // Add does raise OnChange, which shows that the handler was connected and that the silence
    // after SetText was real.
    edit.Lines().Add("loud");
    EXPECT_GT(changes, 0);
    // The flag is raised by hand so that the false read afterwards can only come from Clear.
    edit.SetModified(true);
    edit.Lines().Clear();
    EXPECT_FALSE(edit.Modified());
    EXPECT_EQ(edit.Lines().Count(), 0);
}

TEST(RichEditLinesText, AddStringsRaisesNoSelectionChange) {
    TZQRRichEdit edit;
    int selectionChanges = 0;
    // AddStrings may move the caret while it inserts, but listeners must not hear of it.
    edit.OnSelectionChange = [&selectionChanges](QObject*) { ++selectionChanges; };
    edit.Lines().AddStrings({"a", "b"});
    EXPECT_EQ(selectionChanges, 0);
}

// One search: start and length bound the range within the sentence, and expected is the position
// of the match in the whole text, or -1.
struct FindCase {
    const char* name;
    QString search;
    int start;
    int length;
    TSearchTypes options;
    int expected;
};

class RichEditFind : public testing::TestWithParam<FindCase> {};

TEST_P(RichEditFind, FindsWithinTheRange) {
    const FindCase& c = GetParam();
    TZQRRichEdit edit;
    edit.Lines().SetText("The cat scattered Cats\r\n");
    EXPECT_EQ(edit.FindText(c.search, c.start, c.length, c.options), c.expected);
}

// In the sentence, "cat" stands at 4, inside "scattered" at 9, and "Cats" at 18. A whole-word
// search from 5 rejects both later places and gives -1, while a plain one finds 9. "Cats" in the
// first 10 characters gives -1 because its match begins at 18. A negative length searches to the
// end of the text, and a start of 99 finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichEditFind,
    testing::Values(FindCase{"EmptyOptionsIgnoreCase", "CAT", 0, 22, {}, 4},
                    FindCase{"MatchCase", "Cat", 0, 22, TSearchType::stMatchCase, 18},
                    FindCase{"WholeWord", "cat", 5, 17, TSearchType::stWholeWord, -1},
                    FindCase{"NotWholeWordFindsInside", "cat", 5, 17, {}, 9},
                    FindCase{"BeyondTheRange", "Cats", 0, 10, {}, -1},
                    FindCase{"NegativeLengthToTheEnd", "cats", 1, -1, {}, 18},
                    FindCase{"EmptySearch", "", 0, 22, {}, -1},
                    FindCase{"StartOutside", "cat", 99, 5, {}, -1}),
    [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

TEST(RichEditSelection, SelStartLengthAndTextBuffer) {
    TZQRRichEdit edit;
    edit.Lines().SetText("abcdef\r\nghi\r\n");
    edit.SetSelStart(2);
    edit.SetSelLength(3);
    EXPECT_EQ(edit.SelStart(), 2);
    EXPECT_EQ(edit.SelLength(), 3);
    EXPECT_EQ(edit.SelText(), QStringLiteral("cde"));
    // Three cells for a size of 2: two characters are copied, and the cell after them must be
    // null, not the third selected character.
    QChar buffer[3];
    EXPECT_EQ(edit.GetSelTextBuf(buffer, 2), 2);
    EXPECT_EQ(QString(buffer, 2), QStringLiteral("cd"));
    EXPECT_EQ(buffer[2], QChar(0));
    // Five positions from 4 cover "e", "f", the break, "g" and "h", yet the returned text has six
    // characters because the break is written as CR LF.
    edit.SetSelStart(4);
    edit.SetSelLength(5);
    EXPECT_EQ(edit.SelText(), QStringLiteral("ef\r\ngh"));
}

}  // namespace
