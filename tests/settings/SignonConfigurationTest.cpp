/*
 * Checks how stored sign-on settings become the values in use, and what is left when a stored text
 * does not convert. The tests store text under SignonKey or leave the key empty, call
 * ReadRegistrySettings, then look at CurrentSignonValues and the stored position and size texts.
 * Values must be stored before that call, since it is what takes them over. The failure cases also
 * pin the reading order: position first, size before the back colour, and the text style last.
 */
#include "tests/settings/SignonFixture.h"

namespace {

// Kept in alphabetical order, because the first test sorts what it reads and compares the two
// lists entry by entry.
const QStringList SixValues{"IntroBackClr",   "IntroTextClr", "IntroTextFont",
                            "IntroTextStyle", "SignonPos",    "SignonSiz"};

using ReadRegistrySettings = SignonAppearance;

TEST_F(ReadRegistrySettings, AnEmptyKeyCreatesTheSixValuesEmptyAndYieldsTheDefaults) {
    TSignonConfiguration configuration;
    configuration.ReadRegistrySettings();
    QStringList values;
    ReadRegistryValues(RegistryRoot::CurrentUser, SignonKey, values);
    QStringList expected;
    for (const QString& name : SixValues) {
        // A value is listed as name=text, so one that exists but is empty ends at the equals sign.
        expected.append(name + QLatin1Char('='));
    }
    // Values list in the order they were written; which comes first is not the point here.
    values.sort();
    EXPECT_EQ(values, expected);
    const TSignonValues& current = CurrentSignonValues();
    EXPECT_EQ(current.Position(), QStringLiteral("0"));
    EXPECT_EQ(current.Size(), QStringLiteral("0"));
    EXPECT_EQ(current.BackColor(), clWindow);
    EXPECT_EQ(current.TextColor(), clWindowText);
    EXPECT_EQ(current.Font(), DefaultSignonValues().Font());
    // A position of "0" carries no coordinates, so the place and width recorded by the fixture
    // must still stand.
    EXPECT_EQ(current.Left(), DesignLeft);
    EXPECT_EQ(current.Width(), DesignWidth);
    EXPECT_TRUE(StoredSignonPos().isEmpty());
}

TEST_F(ReadRegistrySettings, StoredValuesTakeEffect) {
    // The pieces after the first are top and left for the position, width and height for the size:
    // "2^40^30" gives top 40 and left 30.
    Store("SignonPos", "2^40^30");
    Store("SignonSiz", "1^900^700");
    // Colours are stored as decimal numbers with red in the lowest byte: 255 is full red, and
    // 32768 is 128 * 256, so green 128.
    Store("IntroBackClr", "255");
    Store("IntroTextFont", "Arial^12");
    Store("IntroTextClr", "32768");
    Store("IntroTextStyle", "UB");
    TSignonConfiguration configuration;
    configuration.ReadRegistrySettings();
    const TSignonValues& current = CurrentSignonValues();
    EXPECT_EQ(StoredSignonPos(), QStringLiteral("2^40^30"));
    EXPECT_EQ(StoredSignonSiz(), QStringLiteral("1^900^700"));
    EXPECT_EQ(current.Top(), 40);
    EXPECT_EQ(current.Left(), 30);
    EXPECT_EQ(current.Width(), 900);
    EXPECT_EQ(current.Height(), 700);
    EXPECT_EQ(current.BackColor(), RGBToColor(255, 0, 0));
    EXPECT_EQ(current.TextColor(), RGBToColor(0, 128, 0));
    EXPECT_EQ(current.Font().Name, QStringLiteral("Arial"));
    EXPECT_EQ(current.Font().Size, 12);
    EXPECT_EQ(current.Font().Style, TFontStyle::fsBold | TFontStyle::fsUnderline);
    // The text colour is also written into the font, although IntroTextFont holds just a name and
    // a size.
    EXPECT_EQ(current.Font().Color, RGBToColor(0, 128, 0));
}

struct BadValueCase {
    const char* name;
    const char* value;
    const char* text;
};

class ReadRegistrySettingsFailure : public SignonAppearance,
                                    public testing::WithParamInterface<BadValueCase> {};

// A value that does not convert stops the reading there: what came before it
// holds, what comes after keeps the defaults, and the error reaches the caller.
TEST_P(ReadRegistrySettingsFailure, StopsAtTheValue) {
    // A good position and a style are stored first, so the test can tell how far the reading came.
    // The case then adds its bad value, which in PositionPieces replaces this position.
    Store("SignonPos", "1^40^30");
    Store("IntroTextStyle", "B");
    Store(GetParam().value, GetParam().text);
    TSignonConfiguration configuration;
    EXPECT_THROW(configuration.ReadRegistrySettings(), EConvertError);
    const TSignonValues& current = CurrentSignonValues();
    if (QString(GetParam().value) != "SignonPos") {
        EXPECT_EQ(current.Top(), 40);
    }
    // The stored "B" must not show up: whichever value fails, the reading has stopped before it
    // gets to the style.
    EXPECT_EQ(current.Font().Style, TFontStyles()) << "IntroTextStyle comes last";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadRegistrySettingsFailure,
                         testing::Values(BadValueCase{"PositionPieces", "SignonPos", "2^abc^7"},
                                         BadValueCase{"SizePieces", "SignonSiz", "2^abc^700"},
                                         BadValueCase{"BackColour", "IntroBackClr", "red"},
                                         BadValueCase{"FontSize", "IntroTextFont", "Arial^big"},
                                         BadValueCase{"TextColour", "IntroTextClr", "12.5"}),
                         [](const testing::TestParamInfo<BadValueCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ReadRegistrySettings, AFailedSizeKeepsItsTextInTheStoredSize) {
    Store("SignonSiz", "2^abc^700");
    Store("IntroBackClr", "255");
    TSignonConfiguration configuration;
    EXPECT_THROW(configuration.ReadRegistrySettings(), EConvertError);
    // The text is kept before its pieces are converted, so it can be read back even though "abc"
    // is no number.
    EXPECT_EQ(StoredSignonSiz(), QStringLiteral("2^abc^700"));
    EXPECT_EQ(CurrentSignonValues().Size(), QStringLiteral("2^abc^700"));
    // The back colour is read after the size, so the stored 255 is not reached and the default
    // stays.
    EXPECT_EQ(CurrentSignonValues().BackColor(), clWindow);
}

}  // namespace
