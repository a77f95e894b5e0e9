/*
 * Checks the values behind the sign-on window's look: the letters for font styles, the
 * caret-separated texts for position, size and intro font, and the colour numbers. Most tests feed
 * a text to a setter of TSignonValues and read the pieces back through the getters, which also
 * shows what a setter leaves alone. The objects live in memory, so no test depends on another.
 */
#include <gtest/gtest.h>

#include "linkor/base/MFunStr.h"
#include "linkor/settings/SgnonCnf.h"
#include "tests/support/RegistrySandbox.h"

namespace {

struct LetterCase {
    const char* name;
    QString letters;
    TFontStyles styles;
    QString written;
};

class StyleLetters : public testing::TestWithParam<LetterCase> {};

// Reading and writing are checked apart because they are not inverses: "SUIB" reads as four
// styles, which are written back in the fixed order "BIUS", and unknown or lower-case letters
// vanish.
TEST_P(StyleLetters, ReadAndWrite) {
    EXPECT_EQ(LettersToFontStyles(GetParam().letters), GetParam().styles);
    EXPECT_EQ(FontStylesToLetters(GetParam().styles), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StyleLetters,
    testing::Values(
        LetterCase{"BoldUnderline", "BU", TFontStyle::fsBold | TFontStyle::fsUnderline, "BU"},
        LetterCase{"AnyOrder", "UB", TFontStyle::fsBold | TFontStyle::fsUnderline, "BU"},
        LetterCase{"All", "SUIB",
                   TFontStyle::fsBold | TFontStyle::fsItalic | TFontStyle::fsUnderline |
                       TFontStyle::fsStrikeOut,
                   "BIUS"},
        LetterCase{"LowerCaseAndOthersIgnored", "bxS-", TFontStyle::fsStrikeOut, "S"},
        LetterCase{"Empty", "", {}, ""}),
    [](const testing::TestParamInfo<LetterCase>& info) { return std::string(info.param.name); });

TEST(SignonValues, SettersTakeThePiecesApart) {
    TSignonValues values;
    // After the leading flag comes the top, then the left: 50 is the top here.
    values.SetPosition("1^50^100");
    EXPECT_EQ(values.Top(), 50);
    EXPECT_EQ(values.Left(), 100);
    // The size gives the width first, then the height.
    values.SetSize("2^800^600");
    EXPECT_EQ(values.Width(), 800);
    EXPECT_EQ(values.Height(), 600);
    values.SetPosition("0");
    EXPECT_EQ(values.Top(), 50);  // "0" leaves the place alone
    values.SetIntroFont("Arial^14");
    EXPECT_EQ(values.Font().Name, QStringLiteral("Arial"));
    EXPECT_EQ(values.Font().Size, 14);
    values.SetIntroFontStyles("IB");
    EXPECT_EQ(values.Font().Style, TFontStyle::fsBold | TFontStyle::fsItalic);
    values.SetTextColor(RGBToColor(0, 128, 0));
    EXPECT_EQ(values.Font().Color, RGBToColor(0, 128, 0));
}

TEST(SignonValues, ConversionFailuresKeepTheText) {
    TSignonValues values;
    // The text is kept although its pieces do not convert, so Position returns the refused text
    // after the exception.
    EXPECT_THROW(values.SetPosition("2^abc^7"), EConvertError);
    EXPECT_EQ(values.Position(), QStringLiteral("2^abc^7"));
    // Fails because the second number is missing.
    EXPECT_THROW(values.SetSize("1^5"), EConvertError);
    // The name is taken before the size is converted, so "Arial" stays even though "big" throws.
    EXPECT_THROW(values.SetIntroFont("Arial^big"), EConvertError);
    EXPECT_EQ(values.IntroFont(), QStringLiteral("Arial^big"));
    EXPECT_EQ(values.Font().Name, QStringLiteral("Arial"));
}

TEST(SignonValues, FontSetterLeavesTheTextColour) {
    TSignonValues values;
    values.SetTextColor(clWindowText);
    // The font's own colour reaches Font().Color only. The other way round the two are tied:
    // SetTextColor also changes the font's colour, as the first test shows.
    values.SetFont(TFont{"Courier New", 10, TFontStyle::fsUnderline, RGBToColor(9, 9, 9)});
    EXPECT_EQ(values.IntroFont(), QStringLiteral("Courier New^10"));
    EXPECT_EQ(values.IntroFontStyles(), QStringLiteral("U"));
    EXPECT_EQ(values.TextColor(), clWindowText);
    EXPECT_EQ(values.Font().Color, RGBToColor(9, 9, 9));
}

TEST(SignonValues, SetEqualCopiesEverythingAndClearRestoresTheDesign) {
    TSignonValues source;
    source.SetFont(TFont{"Arial", 12, TFontStyle::fsBold, clWindowText});
    source.SetBackColor(RGBToColor(1, 2, 3));
    source.SetTextColor(RGBToColor(4, 5, 6));
    source.SetPosition("1^10^20");
    source.SetSize("1^300^200");
    // Comes after the bold font, so the copy must report italic alone.
    source.SetFontStyles(TFontStyle::fsItalic);
    TSignonValues copy;
    copy.SetEqual(source);
    EXPECT_EQ(copy.BackColor(), source.BackColor());
    EXPECT_EQ(copy.TextColor(), source.TextColor());
    EXPECT_EQ(copy.Font(), source.Font());
    EXPECT_EQ(copy.Position(), source.Position());
    EXPECT_EQ(copy.Size(), source.Size());
    EXPECT_EQ(copy.Top(), 10);
    EXPECT_EQ(copy.Width(), 300);
    EXPECT_EQ(copy.FontStyles(), TFontStyles(TFontStyle::fsItalic));

    copy.Clear();
    EXPECT_EQ(copy.Width(), 0);
    EXPECT_EQ(copy.BackColor(), clWindow);
    EXPECT_EQ(copy.TextColor(), clWindowText);
    EXPECT_EQ(copy.Font().Name, QStringLiteral("Courier New"));
    EXPECT_EQ(copy.Font().Size, 11);
    EXPECT_TRUE(copy.Position().isEmpty());
}

TEST(SignonColours, SystemColoursAreTheHighByteForm) {
    // As 32 bits these are 0xFF000005 and 0xFF000008: -16777216 plus the system colour's index, 5
    // or 8.
    EXPECT_EQ(clWindow, -16777211);
    EXPECT_EQ(clWindowText, -16777208);
    EXPECT_EQ(RGBToColor(255, 0, 0), 255);
    EXPECT_EQ(ColorToQColor(RGBToColor(1, 2, 3)), QColor(1, 2, 3));
    // A system colour has no red, green and blue of its own; clWindow is looked up as the
    // palette's Base, so an unusual grey there proves the lookup.
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(7, 7, 7));
    EXPECT_EQ(ColorToQColor(clWindow, palette), QColor(7, 7, 7));
}

}  // namespace
