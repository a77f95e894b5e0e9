#include <gtest/gtest.h>

#include <functional>

#include "linkor/base/AnsiCodePage.h"
#include "linkor/base/Exception.h"
#include "linkor/base/MFunStr.h"
#include "linkor/base/Params.h"
#include "linkor/wire/CallMessageStart.h"
#include "linkor/wire/MessageEncoding.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RegistrySandbox.h"

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the blanks inside some of the
// strings below change nothing, even where one falls in the middle of a byte.
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Read in pieces: "[ZQR]11302" (10 bytes), 01 and "0" for the version, 17 hex (23) and the 23
// characters of the name, "5" to open the parameters, "0" for a literal, "005" and "Hello", "f" to
// close it, and 04 at the end. That makes 10 + 2 + 24 + 1 + 1 + 8 + 1 + 1 = 48.
TEST(BuildPar, EchoCallIsTheFortyEightBytesOfTheWorkedExample) {
    TParams params;
    params[0]->SetPType(TParamType::literal);
    params[0]->SetValue(QStringLiteral("Hello"));
    const QByteArray message =
        BuildPar(0, QStringLiteral("ZQR EXAMPLE ECHO STRING"), QStringLiteral("0"), &params);
    EXPECT_EQ(message, Hex("5B5A51525D31313330320130175A5152"
                           "204558414D504C45204543484F205354"
                           "52494E4735303030354865 6C6C6F6604"));
}

// A null parameter pointer is accepted and gives the same section as an empty TParams: 35 34 66,
// which is "54f".
TEST(BuildPar, KeepAliveAndGoodByeAreByteExact) {
    EXPECT_EQ(BuildPar(0, QStringLiteral("ZQR IM HERE"), QStringLiteral("1.106"), nullptr),
              Hex("5B5A51525D3131333032053 12E3130360B") + "ZQR IM HERE" + Hex("35346604"));
    EXPECT_EQ(BuildByeCommand(), Hex("5B5A51525D313033303405234259452304"));
}

QString Repeated(char c, int count) {
    return QString(count, QLatin1Char(c));
}

// Turns a raised Exception into its text so that it can be compared like any value. If nothing is
// raised the marker comes back, and the comparison fails with a readable difference. Exceptions of
// other types pass through to the test framework.
QString ExceptionText(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& error) {
        return error.Message();
    }
    return QStringLiteral("(nothing raised)");
}

// Sets type and value together, so an index can be used again with another type, as the length
// limit test does when it goes from literal to stream.
void SetValue(TParams& params, int index, TParamType type, const QString& value) {
    params[index]->SetPType(type);
    params[index]->SetValue(value);
}

// Adds the entries in the order given, which matters because unsorted elements go out in order of
// addition. With no entries it just sets the type. The strings end at their first NUL, so a
// subscript that contains one has to be set directly.
void SetList(TParams& params, int index, TParamType type,
             std::initializer_list<std::pair<const char*, const char*>> entries) {
    params[index]->SetPType(type);
    for (const auto& [subscript, value] : entries) {
        params[index]->Mult()->SetFMultiple(QString::fromUtf8(subscript), QString::fromUtf8(value));
    }
}

// The parameter section of a call to "P" with version "0": what lies between
// the procedure name and the end byte.
struct SectionCase {
    const char* what;
    std::function<void(TParams&)> fill;
    // A plain string literal converts up to its first NUL, so the sections that contain NUL bytes
    // are given with an explicit length.
    QByteArray section;
};

// A section is "5" followed by the parameters, each a type digit, its content and "f". The digits
// are 0 literal, 1 reference, 2 list, 3 global, 4 empty and 5 stream. Elements of a list are
// joined by "t": 2, 001 1, 001 a, t, 001 2, 001 and the byte 01, f. Some literals are split in two
// on purpose, because "\x01f" would be read as one hex escape and "\0001" as an octal one.
const SectionCase SectionCases[] = {
    {"no parameters", [](TParams&) {}, "54f"},
    {"only undefined ones", [](TParams& p) { p[3]; }, "54f"},
    {"empty, whatever its value",
     [](TParams& p) { SetValue(p, 0, TParamType::empty, QStringLiteral("ignored")); }, "54f"},
    {"empty then literal",
     [](TParams& p) {
         // An empty parameter is written as "4f" and its value is dropped, yet it still takes its
         // place before the literal.
         SetValue(p, 0, TParamType::empty, QStringLiteral("x"));
         SetValue(p, 1, TParamType::literal, QStringLiteral("a"));
     },
     "54f0001af"},
    {"reference", [](TParams& p) { SetValue(p, 0, TParamType::reference, QStringLiteral("ab")); },
     "51002abf"},
    {"stream", [](TParams& p) { SetValue(p, 0, TParamType::stream, QStringLiteral("xyz")); },
     "55003xyzf"},
    {"empty literal", [](TParams& p) { SetValue(p, 0, TParamType::literal, QString()); }, "50000f"},
    {"gaps are skipped",
     [](TParams& p) {
         // Index 1 is never touched and leaves no mark, so the value at index 2 directly follows
         // the one at index 0. A place that must be kept needs the type empty.
         SetValue(p, 0, TParamType::literal, QStringLiteral("a"));
         SetValue(p, 2, TParamType::literal, QStringLiteral("b"));
     },
     "50001af0001bf"},
    {"list with an empty value",
     [](TParams& p) {
         SetList(p, 0, TParamType::list, {{"1", "a"}, {"2", ""}});
     },
     QByteArray("520011001at0012001\x01"
                "f")},
    {"a list walk ends before an empty subscript",
     [](TParams& p) {
         // The entry with the empty subscript acts as the end of the walk: "b" is present in the
         // array but is not sent.
         SetList(p, 0, TParamType::list, {{"a", "1"}, {"", "2"}, {"b", "3"}});
     },
     "52001a0011f"},
    {"a list that starts with an empty subscript",
     [](TParams& p) {
         // The walk stops before the first element, so the result equals that of a list without
         // elements, "000" in place of a subscript.
         SetList(p, 0, TParamType::list, {{"", "1"}, {"b", "2"}});
     },
     "52000f"},
    {"list without elements", [](TParams& p) { p[0]->SetPType(TParamType::list); }, "52000f"},
    {"global without elements", [](TParams& p) { p[0]->SetPType(TParamType::global); }, "53000f"},
    {"global in order of addition",
     [](TParams& p) {
         SetList(p, 0, TParamType::global, {{"b", "2"}, {"a", "1"}, {"c", "3"}});
     },
     "53001b0012t001a0011t001c0013f"},
    {"sorted list in sorted order",
     [](TParams& p) {
         // Sorting is switched on before the entries are added. "b" goes in first, but "A" comes
         // out first.
         p[0]->Mult()->SetSorted(true);
         SetList(p, 0, TParamType::list, {{"b", "2"}, {"A", "1"}});
     },
     "52001A0011t001b0012f"},
    {"every kind in a row",
     [](TParams& p) {
         // Touching p[6] without giving it a type adds nothing after the stream parameter.
         SetValue(p, 0, TParamType::literal, QStringLiteral("l"));
         SetValue(p, 1, TParamType::reference, QStringLiteral("r"));
         SetList(p, 2, TParamType::list, {{"s", "v"}});
         SetList(p, 3, TParamType::global, {{"g", "w"}});
         SetValue(p, 4, TParamType::empty, QString());
         SetValue(p, 5, TParamType::stream, QStringLiteral("x"));
         p[6];
     },
     "50001lf1001rf2001s001vf3001g001wf4f5001xf"},
    {"caret and control characters unchanged",
     [](TParams& p) { SetValue(p, 0, TParamType::literal, QStringLiteral("^\x01\x1f;")); },
     "50004^\x01\x1f;f"},
    {"a value with NUL characters goes out whole",
     [](TParams& p) { SetValue(p, 0, TParamType::literal, QString::fromUtf8("a\0b\0", 4)); },
     QByteArray("50004a\0b\0f", 10)},
    {"a subscript with NUL goes out whole",
     [](TParams& p) {
         p[0]->SetPType(TParamType::list);
         p[0]->Mult()->SetFMultiple(QString(QChar(0)), QStringLiteral("v"));
     },
     QByteArray("52001\0"
                "001vf",
                11)},
};

TEST(BuildPar, ParameterSectionForEachKind) {
    // Joined from single characters because in one literal the 0 after \x01 would be taken into
    // the hex escape. The version "0" and the name "P" each follow a length byte of 1, which makes
    // the head 14 bytes long.
    const QByteArray head = QByteArray("[ZQR]11302") + '\x01' + '0' + '\x01' + 'P';
    for (const SectionCase& c : SectionCases) {
        TParams params;
        c.fill(params);
        EXPECT_EQ(BuildPar(0, QStringLiteral("P"), QStringLiteral("0"), &params),
                  head + c.section + EndOfMessage)
            << c.what;
    }
}

// Composing writes to the caller's parameters: an empty list value is replaced by the character
// with code 1 and stays so afterwards. Repeating the call gives the same bytes, since the value
// then simply has length 1.
TEST(BuildPar, EmptyListValuesAreFilledWithTheCodeOneCharacter) {
    TParams params;
    SetList(params, 0, TParamType::list, {{"1", "a"}, {"2", ""}});
    const QByteArray message = BuildPar(0, QStringLiteral("P"), QStringLiteral("0"), &params);
    EXPECT_TRUE(
        message.contains(QByteArray("t0012001\x01"
                                    "f")));
    TMult& mult = *params[0]->Mult();
    EXPECT_EQ(mult.GetFMultiple(QStringLiteral("2")), QString(QChar(1)));
    EXPECT_EQ(mult.GetFMultiple(QStringLiteral("1")), QStringLiteral("a"));
    EXPECT_EQ(BuildPar(0, QStringLiteral("P"), QStringLiteral("0"), &params), message)
        << "a second composition sends the same";
}

// An empty field still sends its length byte, so the fields after it keep their order. Both
// messages are 10 + 1 + 2 + 3 + 1 = 17 bytes, and the length is passed explicitly because of the
// NUL inside.
TEST(BuildPar, EmptyNameOrVersionPacksAsByteZeroAndTheRestStillFollows) {
    const QByteArray emptyName = BuildPar(0, QString(), QStringLiteral("0"), nullptr);
    EXPECT_EQ(emptyName, QByteArray("[ZQR]11302\x01"
                                    "0\0"
                                    "54f\x04",
                                    17));
    const QByteArray emptyVersion = BuildPar(0, QStringLiteral("P"), QString(), nullptr);
    EXPECT_EQ(emptyVersion, QByteArray("[ZQR]11302\0\x01"
                                       "P54f\x04",
                                       17));
}

TEST(BuildPar, ValuesAndSubscriptsAtTheLimitOfTheLengthField) {
    TParams params;
    SetValue(params, 0, TParamType::literal, Repeated('v', 999));
    const QByteArray message = BuildPar(0, QStringLiteral("P"), QStringLiteral("0"), &params);
    EXPECT_TRUE(message.contains("50999vvv"));
    // Head, "5", "0999", the value, "f" and the end byte: 1020 bytes.
    EXPECT_EQ(message.size(), 14 + 1 + 4 + 999 + 1 + 1);

    // The "4 chars" in this text are the digits of the length 1000, not the length itself.
    const QString tooLong = QStringLiteral(
        "In generation of message to server, call to LPack where Length of string of 4 chars "
        "exceeds number of chars for output length (3)");
    SetValue(params, 0, TParamType::stream, Repeated('v', 1000));
    EXPECT_EQ(
        ExceptionText([&] { BuildPar(0, QStringLiteral("P"), QStringLiteral("0"), &params); }),
        tooLong);

    // Subscripts have the same three-digit limit as values.
    TParams list;
    SetList(list, 0, TParamType::list, {});
    list[0]->Mult()->SetFMultiple(Repeated('s', 1000), QStringLiteral("v"));
    EXPECT_EQ(ExceptionText([&] { BuildPar(0, QStringLiteral("P"), QStringLiteral("0"), &list); }),
              tooLong);
}

TEST(BuildPar, NameAndVersionAtTheLimitOfTheShortLength) {
    const QByteArray message = BuildPar(0, Repeated('N', 255), QStringLiteral("0"), nullptr);
    // Index 12 follows the header (10 bytes) and the packed version (2), so it holds the length
    // byte of the name.
    EXPECT_EQ(message.at(12), '\xFF');
    EXPECT_EQ(message.size(), 10 + 2 + 256 + 3 + 1);

    // Unlike the LPack text, this one gives the length of the string itself. Name and version
    // share the limit of one byte.
    const QString tooLong = QStringLiteral(
        "In generation of message to server, call to SPack with Length of string of 256 chars "
        "which exceeds max of 255 chars");
    EXPECT_EQ(ExceptionText([] { BuildPar(0, Repeated('N', 256), QStringLiteral("0"), nullptr); }),
              tooLong);
    EXPECT_EQ(ExceptionText([] { BuildPar(0, QStringLiteral("P"), Repeated('1', 256), nullptr); }),
              tooLong);
}

// A connection keeps the start of its last message for the next call of the
// same procedure: every message must still be the one composed afresh,
// whatever changed since, and a message that cannot be composed keeps nothing.
TEST(BuildPar, TheKeptStartOfTheLastMessageNeverChangesANewOne) {
    TParams params;
    params[0]->SetPType(TParamType::literal);
    params[0]->SetValue(QStringLiteral("Hello"));
    QString name = QStringLiteral("ZQR EXAMPLE ECHO STRING");
    QString changedInPlace = name;
    changedInPlace[0] = QLatin1Char('Y');
    struct Case {
        const char* what;
        QString api;
        QString version;
        int width;
    };
    const Case cases[] = {
        {"first", name, QStringLiteral("0"), DefaultCountWidth},
        {"the same again", name, QStringLiteral("0"), DefaultCountWidth},
        {"equal text in other storage", QString(name.constData(), name.size()), QStringLiteral("0"),
         DefaultCountWidth},
        {"the first units of the same storage", QString::fromRawData(name.constData(), 3),
         QStringLiteral("0"), DefaultCountWidth},
        {"a copy changed in place", changedInPlace, QStringLiteral("0"), DefaultCountWidth},
        {"back to the first", name, QStringLiteral("0"), DefaultCountWidth},
        {"another version", name, QStringLiteral("1.1"), DefaultCountWidth},
        {"another width", name, QStringLiteral("1.1"), 5},
        {"a shorter name", QStringLiteral("P"), QStringLiteral("1.1"), 5},
        {"empty name and version", QString(), QString(), 5},
        {"a name too long keeps nothing", Repeated('N', 256), QStringLiteral("0"), 5},
        {"after the failure", QString(), QString(), 5},
    };
    CallMessageStart start;
    QByteArray message;
    for (const Case& c : cases) {
        QByteArray fresh;
        const QString freshError =
            ExceptionText([&] { fresh = BuildPar(0, c.api, c.version, &params, c.width); });
        const QString keptError = ExceptionText(
            [&] { BuildParInto(message, c.api, c.version, &params, c.width, &start); });
        EXPECT_EQ(keptError, freshError) << c.what;
        if (freshError == QStringLiteral("(nothing raised)")) {
            EXPECT_EQ(message, fresh) << c.what;
        }
    }
}

TEST(LPack, PadsTheLengthToTheWidth) {
    struct Case {
        QString text;
        int width;
        QByteArray packed;
    };
    // A length may fill its width completely: 99 fits in two digits, 100 does not.
    const Case cases[] = {
        {QString(), 3, "000"},
        {QStringLiteral("abc"), 3, "003abc"},
        {QStringLiteral("abc"), 5, "00003abc"},
        {Repeated('x', 10), 2, "10xxxxxxxxxx"},
        {Repeated('x', 99), 2, "99" + QByteArray(99, 'x')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LPack(c.text, c.width), c.packed) << c.packed.constData();
    }
    EXPECT_TRUE(ExceptionText([] { LPack(Repeated('x', 10000), 3); })
                    .contains(QStringLiteral("of 5 chars exceeds number of chars for output "
                                             "length (3)")));
    EXPECT_TRUE(ExceptionText([] { LPack(Repeated('x', 10), 1); })
                    .contains(QStringLiteral("of 2 chars exceeds number of chars for output "
                                             "length (1)")));
    EXPECT_TRUE(ExceptionText([] { LPack(Repeated('x', 100), 2); })
                    .contains(QStringLiteral("of 3 chars exceeds number of chars for output "
                                             "length (2)")));
    // Even the length 0 needs one digit, so a width of 0 fails for an empty string too.
    EXPECT_TRUE(ExceptionText([] { LPack(QString(), 0); })
                    .contains(QStringLiteral("of 1 chars exceeds number of chars for output "
                                             "length (0)")));
}

TEST(SPack, LengthByteThenText) {
    EXPECT_EQ(SPack(QString()), QByteArray(1, '\0'));
    EXPECT_EQ(SPack(QStringLiteral("#BYE#")), QByteArray("\x05#BYE#"));
    // Lengths above 127 use the top bit of the byte: 128 becomes 80 hex.
    EXPECT_EQ(SPack(Repeated('a', 128)).at(0), '\x80');
}

// The width stands between "10" and "04" without padding, so 12 makes the header one byte longer.
TEST(BuildByeCommand, TheHeaderCarriesTheCountWidthInDecimal) {
    EXPECT_EQ(BuildByeCommand(), QByteArray("[ZQR]10304\x05#BYE#\x04"));
    EXPECT_EQ(BuildByeCommand(9), QByteArray("[ZQR]10904\x05#BYE#\x04"));
    EXPECT_EQ(BuildByeCommand(12), QByteArray("[ZQR]101204\x05#BYE#\x04"));
}

// The name has 10 characters, hence the byte 0a. Three literals follow: the address (009), a fixed
// "0" (001) and the host name (012). Empty arguments still go out as "0000f", which keeps the
// three positions.
TEST(BuildConnectCommand, CarriesAddressZeroAndName) {
    const QByteArray message =
        BuildConnectCommand(QStringLiteral("127.0.0.1"), QStringLiteral("host.example"));
    EXPECT_EQ(message, QByteArray("[ZQR]10304\x0a"
                                  "TCPConnect50009127.0.0.1f00010f0012host."
                                  "examplef\x04"));
    EXPECT_TRUE(message.contains("TCPConnect50"));
    EXPECT_EQ(BuildConnectCommand(QString(), QString()),
              QByteArray("[ZQR]10304\x0a"
                         "TCPConnect50000f00010f0000f\x04"));
}

// What LPack writes, built independently: three digits, then the text in
// the wire's code page.
QByteArray Packed(const QString& text) {
    return QByteArray::number(text.size()).rightJustified(3, '0') +
           AnsiCodePage::Active().Encode(text);
}

// The list body of a list as a walk in list order sees it, with the code-1
// character for an empty value.
QByteArray ExpectedListBody(const TMult& mult) {
    QByteArray body;
    for (int i = 0; i < mult.Size(); ++i) {
        if (i > 0) {
            body += 't';
        }
        const QString value = mult.ValueAt(i);
        body += Packed(mult.Subscript(i)) + Packed(value.isEmpty() ? QString(QChar(1)) : value);
    }
    return mult.Size() == 0 ? QByteArray("000") : body;
}

// A list is sized from the totals it keeps and written in one walk: its
// subscripts written again in other case, values emptied and filled, longer
// and shorter, and one that was too long for the length field and is short
// again. The message must be exactly what a walk of the list gives.
TEST(BuildPar, AListIsSizedFromItsTotalsAsItIsWritten) {
    RegistrySandbox sandbox;
    TParams params;
    params[0]->SetPType(TParamType::list);
    params[1]->SetPType(TParamType::global);
    TMult& list = *params[0]->Mult();
    TMult& global = *params[1]->Mult();
    global.SetFMultiple(QStringLiteral("g"), QString());
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 400; ++i) {
            const QString subscript = QStringLiteral("Sub%1").arg(i % 300);
            const QString value = (i + round) % 7 == 0 ? QString() : QString(i % 23, u'v');
            list.SetFMultiple(round == 1 ? subscript.toLower() : subscript, value);
        }
        list.SetValueAt(5, QString(998, u'w'));
        list.SetFMultiple(QStringLiteral("long"), QString(1000, u'x'));
        list.SetFMultiple(QStringLiteral("LONG"), QStringLiteral("short again"));
        list.SetValueAt(6, QString());

        const QByteArray expected = QByteArray("[ZQR]11302") + '\x01' + '0' + '\x01' + 'P' + "52" +
                                    ExpectedListBody(list) + "f3" + ExpectedListBody(global) + 'f' +
                                    EndOfMessage;
        EXPECT_EQ(BuildPar(0, QStringLiteral("P"), QStringLiteral("0"), &params), expected)
            << "round " << round;
        EXPECT_EQ(list.GetFMultiple(QStringLiteral("sub6")), QString(QChar(1)));
        EXPECT_EQ(list.EmptyValues(), 0) << "every empty value was given the marker";
        EXPECT_EQ(BuildPar(0, QStringLiteral("P"), QStringLiteral("0"), &params), expected)
            << "a second composition sends the same";
        if (round == 1) {
            // Cleared, the list keeps its capacity but nothing of its texts.
            list.Clear();
            EXPECT_EQ(BuildPar(0, QStringLiteral("P"), QStringLiteral("0"), &params),
                      QByteArray("[ZQR]11302") + '\x01' + '0' + '\x01' + 'P' + "52000f3" +
                          ExpectedListBody(global) + 'f' + EndOfMessage);
        }
    }
}

// Short texts are narrowed a block at a time: every length around the
// block sizes, all ASCII or with one unit beyond it (in the code page or
// not, below or above 0x8000) first or last, goes out unit for unit.
TEST(BuildPar, TextsOfEveryShortLengthGoOutUnitForUnit) {
    RegistrySandbox sandbox;
    for (int length = 0; length <= 20; ++length) {
        for (const char16_t odd : {u'\0', u'\u00E9', u'\u03A9', u'\uFF21'}) {
            for (const bool atEnd : {false, true}) {
                QString text;
                for (int i = 0; i < length; ++i) {
                    text += QChar(u'a' + i % 26);
                }
                if (odd != u'\0' && length > 0) {
                    text[atEnd ? length - 1 : 0] = QChar(odd);
                }
                TParams params;
                SetValue(params, 0, TParamType::literal, text);
                params[1]->SetPType(TParamType::list);
                params[1]->Mult()->SetFMultiple(text.isEmpty() ? QStringLiteral("s") : text, text);
                const QByteArray section =
                    "50" + Packed(text) + "f2" + ExpectedListBody(*params[1]->Mult()) + 'f';
                EXPECT_EQ(
                    BuildPar(0, QStringLiteral("P"), QStringLiteral("0"), &params),
                    QByteArray("[ZQR]11302") + '\x01' + '0' + '\x01' + 'P' + section + EndOfMessage)
                    << qPrintable(text);
            }
        }
    }
}

TEST(BuildPar, TextGoesOutInTheWireCodePageOneBytePerUnit) {
    RegistrySandbox sandbox;
    TParams params;
    // é and € are in the code page, Ω is not, and the emoji is two UTF-16 units.
    SetValue(params, 0, TParamType::literal, QStringLiteral("é€Ω😀"));
    const QByteArray head = QByteArray("[ZQR]11302") + '\x01' + '0' + '\x01' + 'P';
    // The length is 5 because UTF-16 units are counted, and each unit becomes one byte: E9, 80 and
    // three question marks. Length and byte count would disagree if a character took more than one
    // byte.
    EXPECT_EQ(BuildPar(0, QStringLiteral("P"), QStringLiteral("0"), &params),
              head + "50005" + Hex("E980") + "???f" + EndOfMessage);

    WriteRegistryString(RegistryRoot::LocalMachine, AnsiCodePageKey, AnsiCodePageValue,
                        QStringLiteral("windows-1251"));
    // The new registry value is followed by a reload before composing. The procedure name is
    // converted as well as the value: Ж is C6 in both places, while é, absent from windows-1251,
    // becomes a question mark.
    AnsiCodePage::Reload();
    SetValue(params, 0, TParamType::literal, QStringLiteral("Жé"));
    EXPECT_EQ(BuildPar(0, QStringLiteral("Ж"), QStringLiteral("0"), &params),
              QByteArray("[ZQR]11302") + '\x01' + '0' + '\x01' + '\xC6' + "50002" + Hex("C6") +
                  "?f" + EndOfMessage);
}

}  // namespace
