// Reply data kept in blocks and decoded into one text or into result lines:
// line breaks and characters that straddle the blocks, in every place.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <thread>

#include "linkor/base/AnsiCodePage.h"
#include "linkor/wire/ReplyBytes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RegistrySandbox.h"

namespace {

// The rule written plainly, one character at a time.
QStringList ReferenceLines(const QString& text) {
    QStringList lines;
    QString line;
    bool open = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << line;
            line.clear();
            open = false;
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
                ++i;
            }
        } else {
            line += c;
            open = true;
        }
    }
    if (open) {
        lines << line;
    }
    return lines;
}

// The bytes as they would arrive: a first receive of `first` bytes (which
// sizes the first block), then receives of `rest` bytes.
ReplyBytes Arrived(const QByteArray& bytes, qsizetype first, qsizetype rest) {
    ReplyBytes data;
    QByteArrayView remaining(bytes);
    qsizetype piece = first;
    while (!remaining.isEmpty()) {
        const qsizetype taken = std::min(piece, remaining.size());
        data.Append(remaining.first(taken));
        remaining = remaining.sliced(taken);
        piece = rest;
    }
    return data;
}

// The same, decoded as the pieces arrive: the first piece taken over as a
// receive block, the last one saying no more follow.
ReplyBytes ArrivedDecoded(const QByteArray& bytes, qsizetype first, qsizetype rest,
                          const ArrivalDecoding& how) {
    ReplyBytes data;
    data.DecodeOnArrival(how, '\x18');
    const QByteArray block(bytes.constData(), std::min(first, bytes.size()));
    data.Adopt(block, 0, block.size(), block.size() < bytes.size());
    for (qsizetype at = block.size(); at < bytes.size(); at += rest) {
        const qsizetype taken = std::min(rest, bytes.size() - at);
        data.Append(QByteArrayView(bytes).sliced(at, taken), at + taken < bytes.size());
    }
    return data;
}

ReplyBytes ArrivedAsLines(const QByteArray& bytes, qsizetype first, qsizetype rest,
                          const AnsiCodePage& page, QStringList* reusable = nullptr) {
    return ArrivedDecoded(bytes, first, rest, ArrivalDecoding::Lines(page, reusable));
}

class ReplyBytesTest : public testing::Test {
  protected:
    RegistrySandbox sandbox;
    const AnsiCodePage& page = AnsiCodePage::Active();
};

TEST_F(ReplyBytesTest, LinesAndTextWhereverTheBlocksSplit) {
    const QByteArray texts[] = {
        "",
        "a",
        "\r",
        "\n",
        "\r\n",
        "a\r\nb",
        "a\n\nb\n",
        "a\r\rb",
        "a\n\r\nb\r\n",
        "\r\n\r\n",
        "one\rtwo\n",
        "x\xE9\x80y\r\n\xFF",
        "no break at the end",
        // More lines than a short reply is split in one pass for.
        QByteArray("a\r\n").repeated(17),
        QByteArray("\n").repeated(16) + "b",
    };
    for (const QByteArray& bytes : texts) {
        const QString text = page.Decode(bytes);
        for (qsizetype first = 1; first <= std::max<qsizetype>(1, bytes.size()); ++first) {
            ReplyBytes forLines = Arrived(bytes, first, 1);
            EXPECT_EQ(forLines.Size(), bytes.size());
            const QStringList lines = forLines.TakeLines(page);
            EXPECT_EQ(lines, ReferenceLines(text)) << bytes.toPercentEncoding().constData();
            EXPECT_EQ(lines.capacity(), lines.size()) << "the breaks are counted exactly";
            EXPECT_TRUE(forLines.IsEmpty()) << "the bytes are released";
            ReplyBytes forText = Arrived(bytes, first, 1);
            EXPECT_EQ(forText.Joined(), bytes);
            EXPECT_EQ(forText.TakeText(page), text);
            for (const qsizetype rest : {qsizetype(1), qsizetype(2), qsizetype(5)}) {
                ReplyBytes onArrival = ArrivedAsLines(bytes, first, rest, page);
                EXPECT_EQ(onArrival.Size(), bytes.size());
                EXPECT_EQ(onArrival.TakeLines(page), ReferenceLines(text))
                    << bytes.toPercentEncoding().constData() << " split as it arrived";
                EXPECT_TRUE(onArrival.IsEmpty());
                QString earlierText = QStringLiteral("an earlier text");
                ReplyBytes asText =
                    ArrivedDecoded(bytes, first, rest, ArrivalDecoding::Text(page, &earlierText));
                EXPECT_EQ(asText.TakeText(page), text);
            }
        }
    }
}

// Lines split as a reply arrives are written over the last call's list:
// they come out as new ones would, after what the target list held, and
// strings of the earlier list that someone else holds are left as they are.
TEST_F(ReplyBytesTest, LinesSplitOnArrivalTakeOverTheLastCallsList) {
    QByteArray earlierBytes;
    for (int i = 0; i < 3000; ++i) {
        earlierBytes += QByteArray(i % 90, char('a' + i % 26)) + "\n";
    }
    const QByteArray bytes = QByteArray("a line of its own\r\n").repeated(2500) + "end";
    for (const qsizetype earlierCount : {qsizetype(0), qsizetype(1), qsizetype(3000)}) {
        const QStringList earlier =
            ArrivedAsLines(earlierBytes, 32767, 32767, page).TakeLines(page).first(earlierCount);
        const QStringList expectedEarlier =
            ReferenceLines(page.Decode(earlierBytes)).first(earlierCount);
        for (const bool shared : {false, true}) {
            QStringList list = earlier;
            if (!shared) {
                list.detach();  // an array of its own, its strings shared with `earlier`
            }
            QStringList lines = {QStringLiteral("before")};
            ReplyBytes data = ArrivedAsLines(bytes, 1000, 32767, page, &list);
            data.TakeLinesInto(lines, page);
            EXPECT_EQ(lines,
                      QStringList{QStringLiteral("before")} + ReferenceLines(page.Decode(bytes)));
            EXPECT_TRUE(list.isEmpty());
            EXPECT_EQ(earlier, expectedEarlier) << earlierCount << (shared ? " shared" : "");
        }
    }
}

// Lines let go of on another thread free their blocks for this thread's
// next replies, which come out whole while that thread reads its own.
TEST_F(ReplyBytesTest, LinesHandedToAnotherThreadStayWholeWhileBlocksAreReused) {
    QByteArray bytes;
    for (int i = 0; i < 4000; ++i) {
        bytes += QByteArray(1 + i % 80, char('a' + i % 26)) + "\n";
    }
    const QStringList expected = ReferenceLines(page.Decode(bytes));
    QStringList lines = ArrivedAsLines(bytes, 3000, 3000, page).TakeLines(page);
    for (int round = 0; round < 20; ++round) {
        bool whole = false;
        std::thread reader([handed = std::move(lines), &expected, &whole]() mutable {
            whole = handed == expected;
            handed = QStringList();
        });
        QStringList reusable = ArrivedAsLines(bytes, 3000, 3000, page).TakeLines(page);
        lines = ArrivedAsLines(bytes, 3000, 3000, page, &reusable).TakeLines(page);
        reader.join();
        ASSERT_TRUE(whole) << "round " << round;
        ASSERT_EQ(lines, expected) << "round " << round;
    }
}

// A server's error report stays bytes, to be read as one text.
TEST_F(ReplyBytesTest, DataBeginningWithTheErrorMarkStaysBytes) {
    const QByteArray report = "\x18" + QByteArray("the server could not do it\r\n").repeated(50);
    ReplyBytes data = ArrivedAsLines(report, 100, 100, page);
    EXPECT_EQ(data.First(), '\x18');
    EXPECT_EQ(data.Joined(), report);
}

// Lines far longer than a block, breaks on either side of block boundaries,
// and bytes of the upper half that take the table.
TEST_F(ReplyBytesTest, LargeRandomRepliesMatchTheRule) {
    QRandomGenerator random(1234);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\xE9', '\x80', ' ', '\x04'};
    for (int round = 0; round < 6; ++round) {
        const qsizetype size = qsizetype(random.bounded(1, 3 << 20));
        QByteArray bytes(size, Qt::Uninitialized);
        // Mostly long runs of one kind, so that some lines span several blocks.
        for (qsizetype i = 0; i < size;) {
            const qsizetype run =
                round % 2 == 0 ? random.bounded(1, 200) : random.bounded(1, 1 << 21);
            const char byte = alphabet[random.bounded(int(sizeof alphabet))];
            for (qsizetype k = 0; k < run && i < size; ++k, ++i) {
                bytes[i] = byte == '\r' || byte == '\n' ? (k < 3 ? byte : 'c') : byte;
            }
        }
        const QString text = page.Decode(bytes);
        const qsizetype first = random.bounded(1, 40000);
        ReplyBytes forLines = Arrived(bytes, first, 32767);
        const QStringList lines = forLines.TakeLines(page);
        EXPECT_EQ(lines, ReferenceLines(text)) << "round " << round;
        EXPECT_EQ(lines.capacity(), lines.size());
        EXPECT_EQ(Arrived(bytes, first, 32767).TakeText(page), text) << "round " << round;
    }
}

// Bytes taken over from a receive block are read in place: the block stays
// shared and unwritten until the data lets it go, also when more bytes follow.
TEST_F(ReplyBytesTest, AdoptedBlockIsSharedUntilTheDataIsDecoded) {
    const QByteArray block = QByteArray(2, '\0') + "one\rtwo\r\nthree\x04 left over";
    const QByteArray adopted = "one\rtwo\r\nthree";
    for (const QByteArray& more : {QByteArray(), QByteArray("\nfour")}) {
        QByteArray held(block.constData(), block.size());  // an array of its own
        ReplyBytes data;
        data.Adopt(held, 2, adopted.size());
        data.Append(more);
        EXPECT_FALSE(held.isDetached());
        EXPECT_EQ(data.Size(), adopted.size() + more.size());
        EXPECT_EQ(data.First(), 'o');
        EXPECT_EQ(data.Joined(), adopted + more);
        EXPECT_EQ(data.TakeLines(page), ReferenceLines(page.Decode(adopted + more)));
        EXPECT_TRUE(held.isDetached()) << "the block is let go once decoded";
        EXPECT_EQ(held, block);

        ReplyBytes forText;
        forText.Adopt(held, 2, adopted.size() + 1);  // with the end byte
        forText.ChopLast();
        forText.Append(more);
        EXPECT_EQ(forText.TakeText(page), page.Decode(adopted + more));
        EXPECT_EQ(held, block);
    }
}

// Lines written over the strings of an earlier list come out as new ones
// would; a string someone else still holds is left as it is.
TEST_F(ReplyBytesTest, LinesReuseTheStringsOfAnEarlierList) {
    const QString kept = QStringLiteral("a line that someone else still holds");
    for (const QByteArray& bytes :
         {QByteArray("short\r\n\r\nlonger than any before\nlast"), QByteArray("x\n").repeated(40),
          QByteArray(300, 'y') + "\r\nz"}) {
        QStringList reusable = {QStringLiteral("an earlier line of some length"), kept,
                                QStringLiteral("third")};
        const QString heldCopy = reusable.at(1);
        QStringList lines = {QStringLiteral("before")};
        ReplyBytes data;
        data.Append(bytes);
        data.TakeLinesInto(lines, page, reusable);
        EXPECT_EQ(lines,
                  QStringList{QStringLiteral("before")} + ReferenceLines(page.Decode(bytes)));
        EXPECT_EQ(heldCopy, kept);
        EXPECT_TRUE(data.IsEmpty());
    }
}

// The lines of a long reply share blocks of text, yet each behaves as a
// string of its own: its text ends with a zero, writing to one changes no
// other, and one kept after the rest are gone is whole and can grow.
TEST_F(ReplyBytesTest, LinesThatShareABlockStayIndependent) {
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i) {
        bytes += QByteArray(i % 70, char('a' + i % 26)) + (i % 3 == 0 ? "\r\n" : "\n");
    }
    ReplyBytes data;
    data.Append(bytes);
    QStringList lines = data.TakeLines(page);
    const QStringList expected = ReferenceLines(page.Decode(bytes));
    ASSERT_EQ(lines, expected);
    for (const QString& line : lines) {
        ASSERT_EQ(line.utf16()[line.size()], u'\0') << "line " << line.toStdString();
    }

    lines[10].append(QStringLiteral("grown"));
    lines[11][0] = u'Z';
    lines[12].prepend(QStringLiteral("front "));
    EXPECT_EQ(lines[10], expected[10] + QStringLiteral("grown"));
    EXPECT_EQ(lines[11], QStringLiteral("Z") + expected[11].mid(1));
    EXPECT_EQ(lines[12], QStringLiteral("front ") + expected[12]);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i < 10 || i > 12) {
            ASSERT_EQ(lines[i], expected[i]) << "line " << i;
        }
    }

    // Blocks are written again for later replies only once no line holds
    // them: the lines kept here stay as they are.
    const QStringList keptLines = lines.mid(400, 300);
    for (int reply = 0; reply < 3; ++reply) {
        ReplyBytes later;
        later.Append(QByteArray(reply + 1, char('0' + reply)).append('\n').repeated(5000));
        ASSERT_FALSE(later.TakeLines(page).isEmpty());
        ReplyBytes arriving = ArrivedAsLines(bytes, 5000, 5000, page, &lines);
        lines = arriving.TakeLines(page);
        ASSERT_EQ(lines, expected);
    }
    ASSERT_EQ(keptLines, expected.mid(400, 300));

    // The last holder of a block may write into it; no line it shared with
    // is left to see that.
    QString survivor = lines[500];
    QString neighbour = lines[501];
    lines.clear();
    survivor.prepend(QStringLiteral("<"));
    survivor.append(QString(200, u'>'));
    EXPECT_EQ(survivor, QStringLiteral("<") + expected[500] + QString(200, u'>'));
    EXPECT_EQ(neighbour, expected[501]);
}

TEST_F(ReplyBytesTest, EndByteIsDroppedFromTheLastBlock) {
    ReplyBytes data = Arrived("ab\r\ncd\x04", 3, 2);
    data.ChopLast();
    EXPECT_EQ(data.Size(), 6);
    EXPECT_EQ(data.First(), 'a');
    EXPECT_EQ(data.TakeLines(page), (QStringList{"ab", "cd"}));

    ReplyBytes onlyEnd = Arrived("\x04", 1, 1);
    onlyEnd.ChopLast();
    EXPECT_TRUE(onlyEnd.IsEmpty());
    EXPECT_TRUE(onlyEnd.TakeLines(page).isEmpty());
    EXPECT_TRUE(onlyEnd.TakeText(page).isEmpty());
}

}  // namespace
