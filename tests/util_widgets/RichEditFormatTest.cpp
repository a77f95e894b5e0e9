/*
 * Exercises how the rich edit control formats characters and paragraphs, and how it prints. The
 * character tests set a selection, change it through SelAttributes and read it back, while
 * DefAttributes holds the formatting that applies without a selection. Paragraph changes go to the
 * paragraph with the caret, so tests move the selection before switching target. The remaining
 * tests cover constructor defaults, scroll bar policies, background colours, protected text and
 * PDF output.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QPrinter>
#include <QTemporaryDir>

#include "linkor/util/ZQRRich20.h"

namespace {

// The start has to be set first: setting it drops the old selection to a caret, and the length is
// then counted from there.
void Select(TZQRRichEdit& edit, int start, int length) {
    edit.SetSelStart(start);
    edit.SetSelLength(length);
}

TEST(RichEditDefaults, AsConstructed) {
    TZQRRichEdit edit;
    EXPECT_EQ(edit.width(), 185);
    EXPECT_EQ(edit.height(), 89);
    EXPECT_TRUE(edit.HideSelection());
    EXPECT_FALSE(edit.URLDetect());
    EXPECT_TRUE(edit.HideScrollBars());
    EXPECT_FALSE(edit.PlainText());
    EXPECT_TRUE(edit.TabStop());
    EXPECT_EQ(edit.Color(), clWindow);
    EXPECT_EQ(edit.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST(RichEditDefaults, ScrollBarModes) {
    TZQRRichEdit edit;
    edit.SetScrollBars(TScrollStyle::ssVertical);
    // With HideScrollBars still at its default of true, an enabled bar appears only when needed;
    // once that is switched off, the bar is shown permanently.
    EXPECT_EQ(edit.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(edit.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    edit.SetHideScrollBars(false);
    EXPECT_EQ(edit.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST(RichEditDefaults, BackgroundColourFollowsSystemColoursAndRgb) {
    TZQRRichEdit edit;
    edit.SetColor(RGBToColor(10, 20, 30));
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(10, 20, 30));
    // A system colour is looked up in the application palette, whereas an RGB colour is used as
    // given.
    edit.SetColor(clBtnFace);
    EXPECT_EQ(edit.palette().color(QPalette::Base),
              QApplication::palette().color(QPalette::Button));
}

TEST(RichEditCharacters, FontBecomesTheDefaultFormatting) {
    TZQRRichEdit edit;
    TFont font;
    font.Name = "Courier New";
    font.Size = 10;
    font.Style = TFontStyle::fsBold;
    font.Color = RGBToColor(0, 0, 128);
    edit.SetFont(font);
    EXPECT_EQ(edit.DefAttributes().Name(), QStringLiteral("Courier New"));
    EXPECT_EQ(edit.DefAttributes().Size(), 10);
    EXPECT_EQ(edit.DefAttributes().Style(), TFontStyles(TFontStyle::fsBold));
    EXPECT_EQ(edit.DefAttributes().Color(), font.Color);
    // Points become pixels at 72 points to the inch, rounded to nearest. At 96 pixels per inch,
    // 960 / 72 is 13 with remainder 24, so the height is 13; at 120, 1200 / 72 is 16 with
    // remainder 48, which rounds up to 17.
    EXPECT_EQ(edit.DefAttributes().Height(),
              10 * edit.ScreenLogPixels() / 72 + ((10 * edit.ScreenLogPixels()) % 72 >= 36));
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(0, 0, 128));
    // The default formatting reports an empty set of consistent attributes, unlike a selection.
    EXPECT_TRUE(edit.DefAttributes().ConsistentAttributes() == TConsistentAttributes());
    edit.Lines().Add("plain text");
    Select(edit, 0, 5);
    EXPECT_EQ(edit.SelAttributes().Name(), QStringLiteral("Courier New"));
}

TEST(RichEditCharacters, SelectionFormattingAndConsistency) {
    TZQRRichEdit edit;
    edit.Lines().SetText("bold plain\r\n");
    Select(edit, 0, 4);
    edit.SelAttributes().SetStyle(TFontStyle::fsBold | TFontStyle::fsUnderline);
    edit.SelAttributes().SetColor(RGBToColor(200, 0, 0));
    EXPECT_EQ(edit.SelAttributes().Style(), TFontStyle::fsBold | TFontStyle::fsUnderline);
    EXPECT_EQ(edit.SelAttributes().Color(), RGBToColor(200, 0, 0));
    EXPECT_TRUE(edit.SelAttributes().ConsistentAttributes().testFlag(TConsistentAttribute::caBold));

    // Positions 2 to 6 hold "ld pl", two bold red characters and three plain ones. Style and
    // colour therefore differ within the selection and lose their flags, while the font name is
    // the same throughout and keeps its flag.
    Select(edit, 2, 5);
    const TConsistentAttributes mixed = edit.SelAttributes().ConsistentAttributes();
    EXPECT_FALSE(mixed.testFlag(TConsistentAttribute::caBold));
    EXPECT_FALSE(mixed.testFlag(TConsistentAttribute::caColor));
    EXPECT_TRUE(mixed.testFlag(TConsistentAttribute::caFace));

    // The window text colour is the automatic one and reads back as such.
    Select(edit, 0, 4);
    edit.SelAttributes().SetColor(clWindowText);
    EXPECT_EQ(edit.SelAttributes().Color(), clWindowText);
    EXPECT_FALSE(edit.textCursor().charFormat().hasProperty(QTextFormat::ForegroundBrush));
}

TEST(RichEditCharacters, AssignFromAnotherViewLeavesTheSize) {
    TZQRRichEdit edit;
    edit.Lines().SetText("abc def\r\n");
    Select(edit, 0, 3);
    edit.SelAttributes().SetSize(20);
    TFont font{"Arial", 9, TFontStyle::fsItalic, RGBToColor(1, 2, 3)};
    edit.DefAttributes().Assign(font);
    // Copying attributes from one view to the other carries name, style and colour but not size,
    // so the selection keeps 20 although the source font has 9.
    edit.SelAttributes().Assign(edit.DefAttributes());
    EXPECT_EQ(edit.SelAttributes().Size(), 20);
    EXPECT_EQ(edit.SelAttributes().Name(), QStringLiteral("Arial"));
    EXPECT_EQ(edit.SelAttributes().Style(), TFontStyles(TFontStyle::fsItalic));
    TFont back;
    edit.SelAttributes().AssignTo(back);
    EXPECT_EQ(back.Color, RGBToColor(1, 2, 3));
}

TEST(RichEditCharacters, ProtectedTextRefusesEditsWithoutHandler) {
    TZQRRichEdit edit;
    edit.Lines().SetText("keep this\r\n");
    Select(edit, 0, 4);
    edit.SelAttributes().SetProtected(true);
    EXPECT_TRUE(edit.SelAttributes().Protected());
    // The caret now stands inside the protected word "keep" with nothing selected. Without an
    // OnProtectChange handler the key press is dropped.
    edit.SetSelStart(2);
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&edit, &typed);
    EXPECT_EQ(edit.Lines().Get(0), QStringLiteral("keep this"));

    int asked = 0;
    // The handler receives the affected range, here 2 to 2 because only a caret is set, and
    // decides through the allow reference. The same key event is then sent again, and this time it
    // inserts "x" after "ke".
    edit.OnProtectChange = [&asked](QObject*, int start, int end, bool& allow) {
        ++asked;
        EXPECT_EQ(start, 2);
        EXPECT_EQ(end, 2);
        allow = true;
    };
    QApplication::sendEvent(&edit, &typed);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(edit.Lines().Get(0), QStringLiteral("kexep this"));
}

TEST(RichEditParagraphs, AlignmentIndentsNumberingAndTabs) {
    TZQRRichEdit edit;
    edit.Lines().SetText("one\r\ntwo\r\n");
    TParaAttributes& paragraph = edit.Paragraph();
    paragraph.SetAlignment(TAlignment::taCenter);
    EXPECT_EQ(paragraph.Alignment(), TAlignment::taCenter);
    paragraph.SetAlignment(TAlignment::taRightJustify);
    EXPECT_EQ(paragraph.Alignment(), TAlignment::taRightJustify);
    paragraph.SetLeftIndent(36);
    paragraph.SetFirstIndent(-9);
    paragraph.SetRightIndent(18);
    EXPECT_EQ(paragraph.LeftIndent(), 36);
    EXPECT_EQ(paragraph.FirstIndent(), -9);
    EXPECT_EQ(paragraph.RightIndent(), 18);

    // Bullets need room: turning them on changes a left indent of 4 to 10. Turning them off sets
    // the indent to 0 and does not bring back the 4.
    paragraph.SetLeftIndent(4);
    paragraph.SetNumbering(TNumberingStyle::nsBullet);
    EXPECT_EQ(paragraph.Numbering(), TNumberingStyle::nsBullet);
    EXPECT_EQ(paragraph.LeftIndent(), 10);
    paragraph.SetNumbering(TNumberingStyle::nsNone);
    EXPECT_EQ(paragraph.Numbering(), TNumberingStyle::nsNone);
    EXPECT_EQ(paragraph.LeftIndent(), 0);

    paragraph.SetTabCount(3);
    paragraph.SetTab(1, 100);
    EXPECT_EQ(paragraph.TabCount(), 3);
    EXPECT_EQ(paragraph.Tab(1), 100);
    // MaxTabStops is one past the last valid index, so this call is ignored and the count stays at
    // 3.
    paragraph.SetTab(MaxTabStops, 5);
    EXPECT_EQ(paragraph.TabCount(), 3);

    edit.SetSelStart(5);  // the second paragraph keeps its own format
    EXPECT_EQ(edit.Paragraph().Alignment(), TAlignment::taLeftJustify);
}

TEST(RichEditPrint, PrintsTheWholeTextIntoAPdfFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("printed.pdf");
    TZQRRichEdit edit;
    for (int i = 0; i < 200; ++i) {
        edit.Lines().Add(QStringLiteral("Line %1 of the printed text").arg(i));
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    // The page rectangle limits how much text fits on a page, so its size affects the page count
    // checked below.
    edit.SetPageRect(QRect(600, 600, 3000, 4000));
    edit.Print("Printed text", printer);
    EXPECT_EQ(printer.docName(), QStringLiteral("Printed text"));
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // 200 lines need more than one page.
    EXPECT_GT(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 1);
}

}  // namespace
