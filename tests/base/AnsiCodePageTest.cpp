/*
 * Tests the conversion between UTF-16 text and the bytes of a one-byte code page, and the choice
 * of that page by a machine-wide registry value. Each test opens a RegistrySandbox before touching
 * the setting, and NameCodePage then writes a name and reloads the page. The tests pin down the
 * Windows-1252 default and fallback, the question mark for characters a page lacks, and the rule
 * that one UTF-16 unit becomes one byte.
 */
#include <gtest/gtest.h>

#include <vector>

#include "linkor/base/AnsiCodePage.h"
#include "linkor/base/MFunStr.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RegistrySandbox.h"

namespace {

// The five bytes that Windows-1252 leaves undefined.
bool IsUndefinedIn1252(int byte) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// The reload makes the new name take effect. The tests fetch Active() again after each call and do
// not go on using a reference taken before it.
void NameCodePage(const QString& name) {
    WriteRegistryString(RegistryRoot::LocalMachine, AnsiCodePageKey, AnsiCodePageValue, name);
    AnsiCodePage::Reload();
}

// Each byte's position equals its value, so an index into the decoded text is also the byte it
// came from.
QByteArray AllBytes() {
    QByteArray bytes;
    for (int byte = 0; byte < 256; ++byte) {
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

TEST(AnsiCodePage, DefaultIsWindows1252) {
    RegistrySandbox sandbox;
    const AnsiCodePage& page = AnsiCodePage::Active();
    EXPECT_EQ(page.Name(), QStringLiteral("windows-1252"));
    struct Case {
        char16_t unit;
        char byte;
    };
    // U+0081 encodes to its own value because Windows-1252 leaves that byte undefined, while
    // U+0080 becomes a question mark because byte 0x80 belongs to the euro sign. 0xD83D is half of
    // a surrogate pair and has no byte of its own.
    const Case cases[] = {
        {u'A', 'A'},    {u'\0', '\0'},    {u'\x04', '\x04'},   {u'\x7f', '\x7f'},
        {u'€', '\x80'}, {u'‚', '\x82'},   {u'Ÿ', '\x9F'},      {u'\u00A0', '\xA0'},
        {u'é', '\xE9'}, {u'ÿ', '\xFF'},   {u'\u0081', '\x81'}, {u'Ω', '?'},
        {u'中', '?'},   {u'\u0080', '?'}, {u'\uFFFD', '?'},    {0xD83D, '?'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(page.Encode(QStringView(&c.unit, 1)), QByteArray(1, c.byte))
            << "U+" << std::hex << static_cast<int>(c.unit);
    }
}

TEST(AnsiCodePage, EveryByteOfWindows1252ComesBackAsItself) {
    RegistrySandbox sandbox;
    const AnsiCodePage& page = AnsiCodePage::Active();
    const QByteArray bytes = AllBytes();
    const QString text = page.Decode(bytes);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(page.Encode(text), bytes);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    EXPECT_EQ(text.at(0x9F), QChar(0x0178));
    for (int byte = 0; byte < 256; ++byte) {
        // Outside 0x80 to 0x9F the page agrees with Latin-1, so byte and code point are equal.
        // Inside that range this holds only for the five undefined bytes.
        if (byte < 0x80 || byte >= 0xA0 || IsUndefinedIn1252(byte)) {
            EXPECT_EQ(text.at(byte).unicode(), byte) << byte;
        }
    }
}

TEST(AnsiCodePage, OneBytePerUtf16Unit) {
    RegistrySandbox sandbox;
    // Nine UTF-16 units: the emoji takes two and so yields two question marks, and the lone
    // surrogate yields one.
    const QString text = QStringLiteral("a😀b中\u0000é") + QChar(0xDC00) + QStringLiteral("€");
    EXPECT_EQ(AnsiCodePage::Active().Encode(text).size(), text.size());
    QByteArray out("prefix");
    AnsiCodePage::Active().EncodeAppend(text, out);
    // The zero byte is added separately because a QByteArray made from a plain literal ends at the
    // first zero.
    EXPECT_EQ(out, QByteArray("prefixa??b?") + '\0' + "\xE9?\x80");
}

// Runs of plain ASCII are widened or narrowed a run at a time, and long runs
// are checked at once: a character of the upper half anywhere in or beside a
// run, short or long, still goes through the code page's table.
TEST(AnsiCodePage, CodingInRunsAgreesWithOneByOne) {
    RegistrySandbox sandbox;
    std::vector<int> gaps;
    for (int gap = 1; gap <= 40; ++gap) {
        gaps.push_back(gap);
    }
    gaps.insert(gaps.end(), {63, 64, 65, 100, 129, 1000});
    for (const char* name : {"windows-1252", "windows-1251"}) {
        NameCodePage(QString::fromLatin1(name));
        const AnsiCodePage& page = AnsiCodePage::Active();
        // The gap is the distance between upper-half bytes. A gap of 1 makes all 300 bytes
        // upper-half, a gap of 3 leaves two ASCII bytes between them, and 1000 leaves only the
        // byte at position 0. The others cycle through the printable range 0x20 to 0x7E.
        for (const int gap : gaps) {
            QByteArray bytes;
            for (int i = 0; i < 300; ++i) {
                bytes += static_cast<char>(i % gap == 0 ? 0x80 + (i * 7) % 128 : 0x20 + i % 95);
            }
            QString expected;
            QByteArray encoded;
            // The reference is made one character at a time by the same page. Encoding is compared
            // with this result and not with the original bytes, so a byte that does not survive
            // the round trip is no failure here.
            for (const char byte : bytes) {
                expected += page.Decode(&byte, 1);
                encoded += page.Encode(expected.right(1));
            }
            // Shifting the start moves the upper-half bytes to other places within a run and
            // changes the alignment of the data.
            for (int start = 0; start < 17; ++start) {
                EXPECT_EQ(page.Decode(bytes.constData() + start, bytes.size() - start),
                          expected.mid(start))
                    << name << " gap " << gap << " start " << start;
                EXPECT_EQ(page.Encode(QStringView(expected).mid(start)), encoded.mid(start))
                    << name << " gap " << gap << " start " << start;
            }
            // Texts of one run and a part, where the last run overlaps the one
            // before, up to two long runs and a part.
            for (int length = 1; length <= 150; ++length) {
                EXPECT_EQ(page.Decode(bytes.constData(), length), expected.left(length))
                    << name << " gap " << gap << " length " << length;
                EXPECT_EQ(page.Encode(QStringView(expected).left(length)), encoded.left(length))
                    << name << " gap " << gap << " length " << length;
            }
        }
    }
}

TEST(AnsiCodePage, TheMachineSettingNamesAnother) {
    RegistrySandbox sandbox;
    NameCodePage(QStringLiteral("windows-1251"));
    const AnsiCodePage& page = AnsiCodePage::Active();
    EXPECT_EQ(page.Name(), QStringLiteral("windows-1251"));
    EXPECT_EQ(page.Encode(u"Жж"), QByteArray("\xC6\xE6"));
    EXPECT_EQ(page.Encode(u"é"), QByteArray("?")) << "a character the page lacks";
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the A would become part of the number.
    EXPECT_EQ(page.Decode(QByteArray("\xC6"
                                     "A\x04")),
              QStringLiteral("ЖA\x04"));
    const QByteArray bytes = AllBytes();
    // The comparison covers bytes 0x00 to 0x97, stopping just before 0x98, which Windows-1251
    // leaves undefined.
    EXPECT_EQ(page.Encode(page.Decode(bytes)).left(0x98), bytes.left(0x98));

    NameCodePage(QStringLiteral("ISO-8859-7"));
    EXPECT_EQ(AnsiCodePage::Active().Encode(u"Ω"), QByteArray("\xD9"));
}

// Letter case, surrounding blanks, a cp prefix and a bare number all lead to the same page, and an
// unknown name falls back to it. Encoding the euro sign and é shows that the table is the right
// one as well as the name.
TEST(AnsiCodePage, NamesThatMeanWindows1252OrNothingKnown) {
    RegistrySandbox sandbox;
    for (const char* name :
         {"", "windows-1252", "Windows-1252", " cp1252 ", "1252", "no-such-page"}) {
        NameCodePage(QString::fromUtf8(name));
        EXPECT_EQ(AnsiCodePage::Active().Name(), QStringLiteral("windows-1252")) << name;
        EXPECT_EQ(AnsiCodePage::Active().Encode(u"€é"), QByteArray("\x80\xE9")) << name;
    }
}

// The two numbers are told apart by their letters: Ж exists in 1251 and Ω in 1253.
TEST(AnsiCodePage, ABareNumberNamesAWindowsCodePage) {
    RegistrySandbox sandbox;
    NameCodePage(QStringLiteral("1251"));
    EXPECT_EQ(AnsiCodePage::Active().Encode(u"Ж"), QByteArray("\xC6"));
    NameCodePage(QStringLiteral("1253"));
    EXPECT_EQ(AnsiCodePage::Active().Encode(u"Ω"), QByteArray("\xD9"));
}

// The markers, digits and names of the wire are ASCII: a page that does not
// keep ASCII as itself, or that is not one byte per character, cannot carry it.
TEST(AnsiCodePage, APageThatCannotCarryTheWireFallsBackToWindows1252) {
    RegistrySandbox sandbox;
    // UTF-16 and UTF-32 use more than one byte per character, and IBM037 is an EBCDIC page that
    // places letters and digits at other values than ASCII.
    for (const char* name : {"UTF-16", "UTF-32", "IBM037"}) {
        NameCodePage(QString::fromUtf8(name));
        EXPECT_EQ(AnsiCodePage::Active().Name(), QStringLiteral("windows-1252")) << name;
        EXPECT_EQ(AnsiCodePage::Active().Encode(u"[ZQR]11302 é"), QByteArray("[ZQR]11302 \xE9"))
            << name;
    }
}

TEST(AnsiCodePage, ControlBytesAlwaysTravelAsThemselves) {
    RegistrySandbox sandbox;
    for (const char* name : {"windows-1252", "windows-1251", "koi8-r"}) {
        NameCodePage(QString::fromUtf8(name));
        for (int byte = 0; byte < 0x20; ++byte) {
            const char16_t unit = static_cast<char16_t>(byte);
            // The length is passed explicitly so that the zero character counts as text and does
            // not end it.
            EXPECT_EQ(AnsiCodePage::Active().Encode(QStringView(&unit, 1)),
                      QByteArray(1, static_cast<char>(byte)))
                << name << " " << byte;
        }
    }
}

}  // namespace
