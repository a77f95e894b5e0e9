/*
 * Covers how the rich edit control writes its content to streams and files and reads it back. Save
 * and Load pass bytes through an in-memory buffer, so a text can be saved, loaded into a second
 * control and compared. Input that is not usable rich text is taken as plain text. Two conversion
 * classes stand in for the default one: the first fails on each transfer to show how errors
 * surface, the second counts bytes to show which conversion a file extension selects.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>
#include <QTextBlock>

#include "linkor/util/ZQRRich20.h"

namespace {

QByteArray Save(TZQRRichEdit& edit) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    edit.Lines().SaveToStream(buffer);
    return buffer.data();
}

void Load(TZQRRichEdit& edit, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    edit.Lines().LoadFromStream(buffer);
}

void Select(TZQRRichEdit& edit, int start, int length) {
    edit.SetSelStart(start);
    edit.SetSelLength(length);
}

TEST(RichEditStreams, RichTextOutAndBackIn) {
    TZQRRichEdit source;
    source.Lines().SetText(
        QStringLiteral("Bold {braces} \\ and caf\u00e9 \u20ac \u4e2d\r\nred line\r\n\r\nend"));
    Select(source, 0, 4);
    source.SelAttributes().SetStyle(TFontStyle::fsBold);
    source.SelAttributes().SetName("Courier New");
    source.SelAttributes().SetSize(14);
    // The break between paragraphs takes one position, so the next line starts one after the
    // length of the first; the three characters are "red".
    Select(source, source.Lines().Get(0).size() + 1, 3);
    source.SelAttributes().SetColor(RGBToColor(255, 0, 0));
    source.SelAttributes().SetStyle(TFontStyle::fsItalic | TFontStyle::fsStrikeOut);
    // Paragraph formatting applies where the caret is, so it goes back to the first line before
    // alignment and indent are set.
    source.SetSelStart(0);
    source.Paragraph().SetAlignment(TAlignment::taCenter);
    source.Paragraph().SetLeftIndent(18);

    const QByteArray rtf = Save(source);
    ASSERT_TRUE(rtf.startsWith("{\\rtf1"));

    TZQRRichEdit copy;
    Load(copy, rtf);
    EXPECT_EQ(copy.Lines().ToStringList(), source.Lines().ToStringList());
    Select(copy, 0, 4);
    EXPECT_EQ(copy.SelAttributes().Style(), TFontStyles(TFontStyle::fsBold));
    EXPECT_EQ(copy.SelAttributes().Name(), QStringLiteral("Courier New"));
    EXPECT_EQ(copy.SelAttributes().Size(), 14);
    EXPECT_EQ(copy.Paragraph().Alignment(), TAlignment::taCenter);
    EXPECT_EQ(copy.Paragraph().LeftIndent(), 18);
    Select(copy, copy.Lines().Get(0).size() + 1, 3);
    EXPECT_EQ(copy.SelAttributes().Color(), RGBToColor(255, 0, 0));
    EXPECT_EQ(copy.SelAttributes().Style(), TFontStyle::fsItalic | TFontStyle::fsStrikeOut);
    // Saving the copy gives the same stream again.
    EXPECT_EQ(Save(copy), rtf);
}

TEST(RichEditStreams, ReadsCommonRichTextOfOtherWriters) {
    TZQRRichEdit edit;
    Load(edit,
         "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier "
         "New;}}{\\colortbl ;\\red0\\green0\\blue255;}{\\*\\generator Other 1.0;}{\\info{\\title "
         "skipped}}\\viewkind4\\uc1\\pard\\f0\\fs20 caf\\'e9 \\b bold\\b0  "
         "\\u8364?\\par\r\n\\cf1\\f1 blue\\tab x\\line y\\par}");
    EXPECT_EQ(edit.Lines().ToStringList(), (QStringList{QStringLiteral("caf\u00e9 bold \u20ac"),
                                                        QStringLiteral("blue\tx\u2028y")}));
    Select(edit, 5, 4);
    EXPECT_EQ(edit.SelAttributes().Style(), TFontStyles(TFontStyle::fsBold));
    EXPECT_EQ(edit.SelAttributes().Size(), 10);
    Select(edit, edit.Lines().Get(0).size() + 1, 4);
    EXPECT_EQ(edit.SelAttributes().Color(), RGBToColor(0, 0, 255));
    EXPECT_EQ(edit.SelAttributes().Name(), QStringLiteral("Courier New"));
}

struct PlainCase {
    const char* name;
    QByteArray bytes;
    QStringList lines;
};

class RichEditPlainFallback : public testing::TestWithParam<PlainCase> {};

TEST_P(RichEditPlainFallback, LoadsAsPlainTextWhenNotRichText) {
    TZQRRichEdit edit;
    Load(edit, GetParam().bytes);
    EXPECT_EQ(edit.Lines().ToStringList(), GetParam().lines);
}

// A lone E9 byte is not valid UTF-8 and is read as a single-byte character, while a valid UTF-8
// sequence is decoded as such. With 300 nested groups the parser gives up, and the whole source
// appears as literal text instead of a partial result.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichEditPlainFallback,
    testing::Values(
        PlainCase{"Plain", "one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
        PlainCase{"Ansi", "caf\xe9", {QStringLiteral("caf\u00e9")}},
        PlainCase{"Utf8", "caf\xc3\xa9 \xe2\x82\xac", {QStringLiteral("caf\u00e9 \u20ac")}},
        PlainCase{"TooDeep",
                  QByteArray("{\\rtf1 ") + QByteArray(300, '{') + "x",
                  {QString::fromLatin1(QByteArray("{\\rtf1 ") + QByteArray(300, '{') + "x")}},
        PlainCase{"Empty", "", {}}),
    [](const testing::TestParamInfo<PlainCase>& info) { return std::string(info.param.name); });

TEST(RichEditStreams, PlainTextModeWritesTextWithoutLoss) {
    TZQRRichEdit edit;
    edit.SetPlainText(true);
    edit.Lines().SetText("abc\r\ndef\r\n");
    EXPECT_EQ(Save(edit), QByteArray("abc\r\ndef\r\n"));
    // A character beyond the single-byte range must survive the trip; the test checks only that
    // the control can read its own output, not which encoding it chose.
    edit.Lines().SetText(QStringLiteral("\u4e2d"));
    const QByteArray wide = Save(edit);
    TZQRRichEdit back;
    back.SetPlainText(true);
    Load(back, wide);
    EXPECT_EQ(back.Lines().Get(0), QStringLiteral("\u4e2d"));
}

// A conversion that fails in the middle of every transfer.
class BrokenConversion : public TConversion {
  public:
    // The two directions fail differently, reading by an exception and writing by a negative
    // count, and the control must turn both into EOutOfResources.
    qint64 ConvertReadStream(QIODevice&, char*, qint64) override { throw Exception("disk gone"); }
    qint64 ConvertWriteStream(QIODevice&, const char*, qint64) override { return -1; }
};

TEST(RichEditStreams, FailuresInTheConversion) {
    TZQRRichEdit edit;
    edit.SetDefaultConverter(ConversionClassOf<BrokenConversion>());
    // SetText does not pass through the conversion, so the control has content to lose when the
    // load fails.
    edit.Lines().SetText("kept\r\n");
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    try {
        edit.Lines().SaveToStream(buffer);
        ADD_FAILURE() << "save did not fail";
    } catch (const EOutOfResources& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Failed to Save Stream"));
    }
    try {
        edit.Lines().LoadFromStream(buffer);
        ADD_FAILURE() << "load did not fail";
    } catch (const EOutOfResources& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Failed to Load Stream"));
    }
    EXPECT_EQ(edit.Lines().Get(0), QStringLiteral("kept"));
    // A failed plain-text load is not reported.
    edit.SetPlainText(true);
    EXPECT_NO_THROW(edit.Lines().LoadFromStream(buffer));
    EXPECT_EQ(edit.Lines().Get(0), QStringLiteral("kept"));
}

// Counts the bytes it moves, to show which conversion a file used.
class CountingConversion : public TConversion {
  public:
    // The counter is static, so the test can read it without having the conversion object that the
    // control uses.
    static inline qint64 moved = 0;
    qint64 ConvertReadStream(QIODevice& s, char* b, qint64 n) override {
        const qint64 read = TConversion::ConvertReadStream(s, b, n);
        // A negative result means a failed read and must not lower the count.
        moved += std::max<qint64>(read, 0);
        return read;
    }
    qint64 ConvertWriteStream(QIODevice& s, const char* b, qint64 n) override {
        moved += n;
        return TConversion::ConvertWriteStream(s, b, n);
    }
};

TEST(RichEditFiles, SaveAndLoadThroughTheRegisteredConversion) {
    QTemporaryDir dir;
    // The format is registered on the class, not on one control, so it also holds for controls
    // created later. It is registered as "CNT" but chosen for "text.cnt", so case does not matter.
    TZQRCustomRichEdit::RegisterConversionFormat("CNT", ConversionClassOf<CountingConversion>());
    TZQRRichEdit edit;
    edit.Lines().SetText("file line\r\n");
    const QString rtfFile = dir.filePath("text.rtf");
    edit.Lines().SaveToFile(rtfFile);
    // The counter is still 0 because the .rtf extension selects a different conversion.
    EXPECT_EQ(CountingConversion::moved, 0);

    TZQRRichEdit counted;
    counted.Lines().SetText("counted\r\n");
    counted.Lines().SaveToFile(dir.filePath("text.cnt"));
    EXPECT_GT(CountingConversion::moved, 0);

    TZQRRichEdit back;
    back.Lines().LoadFromFile(rtfFile);
    EXPECT_EQ(back.Lines().ToStringList(), QStringList{"file line"});
    EXPECT_EQ(back.MaxLength(), 2147483632);

    // A file that cannot be opened raises an exception before the existing text is touched.
    EXPECT_THROW(back.Lines().LoadFromFile(dir.filePath("missing.txt")), Exception);
    EXPECT_EQ(back.Lines().ToStringList(), QStringList{"file line"});
}

}  // namespace
