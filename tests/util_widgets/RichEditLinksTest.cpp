/*
 * Tests how web and mail links are found in text, turned into addresses and opened by a click.
 * Table cases check the detector alone, and a further test checks which link texts yield a valid
 * URL. The fixture shows a real control and swaps the global link opener for one that records
 * URLs, so clicks can be checked without starting a browser. Link detection is off until a test
 * switches it on.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QTextBlock>

#include "linkor/util/ZQRRich20.h"

namespace {

struct DetectCase {
    const char* name;
    QString text;
    QStringList links;
};

class LinkDetection : public testing::TestWithParam<DetectCase> {};

TEST_P(LinkDetection, FindsWebAndMailLinks) {
    QStringList found;
    for (const TDetectedLink& link : DetectLinks(GetParam().text)) {
        // Start and Length must index the original text, so cutting that range out has to give the
        // link text itself.
        EXPECT_EQ(GetParam().text.mid(link.Start, link.Length), link.Text);
        found.append(link.Text);
    }
    EXPECT_EQ(found, GetParam().links);
}

// Punctuation that closes a sentence is left out of a link, as with the comma and full stop in the
// second case. A closing bracket stays only if its opening one is in the link: "a_(b))" ends after
// the first ")". The mail-like part of an ftp link is not reported a second time.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkDetection,
    testing::Values(
        DetectCase{"Http", "see http://example.org/a?b=1 now", {"http://example.org/a?b=1"}},
        DetectCase{"HttpsAndWww", "https://x.test, www.y.test.", {"https://x.test", "www.y.test"}},
        DetectCase{"Mail", "write to help.desk@example.org today", {"help.desk@example.org"}},
        DetectCase{"Mailto", "mailto:a@b.org", {"mailto:a@b.org"}},
        DetectCase{"UserInWebLinkIsNotMail", "ftp://me@host.test/f", {"ftp://me@host.test/f"}},
        DetectCase{"BracketsBalanced", "(see http://w.test/a_(b)) end", {"http://w.test/a_(b)"}},
        DetectCase{"NoLinks", "plain words, file:///etc/passwd and javascript:x", {}},
        DetectCase{"BareWwwIsNoLink", "www. nothing", {}}),
    [](const testing::TestParamInfo<DetectCase>& info) { return std::string(info.param.name); });

TEST(LinkAddresses, OpenOnlyWebAndMail) {
    // A link without a scheme gets one: http for a www name and mailto for a mail address.
    EXPECT_EQ(LinkUrl("www.example.org"), QUrl("http://www.example.org"));
    EXPECT_EQ(LinkUrl("a@b.org"), QUrl("mailto:a@b.org"));
    EXPECT_EQ(LinkUrl("https://x.test/p"), QUrl("https://x.test/p"));
    // Schemes other than web and mail give an invalid URL.
    EXPECT_FALSE(LinkUrl("file:///etc/passwd").isValid());
    EXPECT_FALSE(LinkUrl("javascript:alert(1)").isValid());
}

// A shown viewer with the opener replaced by a recorder.
class RichEditLinkClicks : public testing::Test {
  protected:
    void SetUp() override {
        // SetLinkOpener hands back the opener it replaces. The new one captures this fixture, so
        // TearDown must put the old one back before the fixture is destroyed.
        previous_ = SetLinkOpener([this](const QUrl& url) {
            opened_.append(url);
            return true;
        });
        edit_.resize(400, 200);
        edit_.setReadOnly(true);
        edit_.Lines().Add("Visit www.example.org for help");
        edit_.Lines().Add("or write to help@example.org");
        edit_.show();
        // Mouse positions depend on the layout, so the test waits until the window is really on
        // screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit_));
    }
    void TearDown() override { SetLinkOpener(previous_); }

    // A point in the middle of the character at the position.
    QPoint PointAt(int position) {
        // The point lies halfway between the caret positions before and after the character. Both
        // must be on the same visual line, and the result is in viewport coordinates, so events go
        // to the viewport.
        QTextCursor cursor(edit_.document());
        cursor.setPosition(position);
        const QRect before = edit_.cursorRect(cursor);
        cursor.setPosition(position + 1);
        const QRect after = edit_.cursorRect(cursor);
        return QPoint((before.left() + after.left()) / 2, before.center().y());
    }

    TZQRRichEdit edit_;
    TLinkOpener previous_;
    QList<QUrl> opened_;
};

TEST_F(RichEditLinkClicks, LeftClickOpensMoveOnlyChangesCursorRightClickDoesNothing) {
    edit_.SetURLDetect(true);
    ASSERT_EQ(edit_.DetectedLinks().size(), 2);
    // The first link starts at 6, after "Visit ", so the offset of 3 lands at 9, well inside it.
    const int inLink = static_cast<int>(edit_.DetectedLinks().at(0).Start) + 3;
    QWidget* viewport = edit_.viewport();

    // Hovering changes only the cursor shape; over ordinary text, here position 1, it returns to
    // the text beam.
    QTest::mouseMove(viewport, PointAt(inLink));
    EXPECT_EQ(viewport->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(opened_.isEmpty());
    QTest::mouseMove(viewport, PointAt(1));
    EXPECT_EQ(viewport->cursor().shape(), Qt::IBeamCursor);

    QTest::mouseClick(viewport, Qt::RightButton, {}, PointAt(inLink));
    EXPECT_TRUE(opened_.isEmpty());

    QTest::mouseClick(viewport, Qt::LeftButton, {}, PointAt(inLink));
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_EQ(opened_.at(0), QUrl("http://www.example.org"));

    // The start is a position in the whole document: 31 for the first line and its break, plus 12,
    // gives 43.
    const int inMail = static_cast<int>(edit_.DetectedLinks().at(1).Start) + 2;
    QTest::mouseClick(viewport, Qt::LeftButton, {}, PointAt(inMail));
    ASSERT_EQ(opened_.size(), 2);
    EXPECT_EQ(opened_.at(1), QUrl("mailto:help@example.org"));
}

TEST_F(RichEditLinkClicks, WithoutDetectionClicksOpenNothing) {
    // Position 8 is the last "w" of "www", which would open if detection were on.
    QTest::mouseClick(edit_.viewport(), Qt::LeftButton, {}, PointAt(8));
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(edit_.DetectedLinks().isEmpty());
}

TEST_F(RichEditLinkClicks, SwitchingDetectionKeepsTheText) {
    const QString before = edit_.Lines().Text();
    edit_.SetURLDetect(true);
    EXPECT_EQ(edit_.Lines().Text(), before);
    edit_.SetURLDetect(false);
    EXPECT_EQ(edit_.Lines().Text(), before);
    EXPECT_TRUE(edit_.DetectedLinks().isEmpty());
}

TEST_F(RichEditLinkClicks, LinksFollowEdits) {
    edit_.SetURLDetect(true);
    edit_.Lines().Add("new https://later.test");
    ASSERT_EQ(edit_.DetectedLinks().size(), 3);
    EXPECT_EQ(edit_.DetectedLinks().at(2).Text, QStringLiteral("https://later.test"));
    // Removing the first line takes its www link away, leaving the mail link and the added one.
    edit_.Lines().Delete(0);
    EXPECT_EQ(edit_.DetectedLinks().size(), 2);
}

}  // namespace
