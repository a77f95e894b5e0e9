// The shared-context wire: frames cut out however the bytes arrive, and
// every kind of bad input refused with a reason.
#include <gtest/gtest.h>

#include <QCborArray>
#include <QtEndian>

#include "linkor/context/ContextManagerCore.h"
#include "linkor/context/ContextWire.h"

using namespace ContextWire;

namespace {

// Puts a four-byte big-endian length before any body, even one that is no valid message: three
// bytes of body give 00 00 00 03 and then those bytes. This is how the bad bodies below get a
// correct length.
QByteArray Framed(const QByteArray& body) {
    QByteArray length(4, '\0');
    qToBigEndian(static_cast<quint32>(body.size()), length.data());
    return length + body;
}

TEST(ContextWire, FramesComeOutWholeWhateverTheReceiveSizes) {
    IContextItemCollection items;
    items.Add(IContextItem(QStringLiteral("user.co.name"), QStringLiteral("DOE,JANE")));
    // An item with an empty value is legal and has to survive the round trip.
    items.Add(IContextItem(QStringLiteral("user.id.logon.zeid"), QString()));
    QCborMap end = Message(Op::End);
    end.insert(QStringLiteral("commit"), true);
    end.insert(QStringLiteral("items"), ItemsToCbor(items));
    const QByteArray stream = Frame(Message(Op::Get)) + Frame(end) + Frame(Message(Op::Start));

    // Sizes 1 and 3 cut even the four-byte length apart, 7 cuts at shifting places, and the full
    // size delivers all three frames in a single Feed. The last piece may be shorter, as mid stops
    // at the end.
    for (qsizetype chunk : {qsizetype{1}, qsizetype{3}, qsizetype{7}, stream.size()}) {
        FrameReader reader;
        QStringList ops;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            reader.Feed(stream.mid(at, chunk));
            // One Feed can complete several frames, so the reader is emptied before more bytes go
            // in.
            while (auto frame = reader.Next()) {
                ops.append(frame->value(QStringLiteral("op")).toString());
                if (ops.last() == Op::End) {
                    EXPECT_EQ(ItemsFromCbor(frame->value(QStringLiteral("items"))), items);
                }
            }
        }
        // Running out of bytes in the middle of a frame means waiting for more, not failure.
        EXPECT_FALSE(reader.Failed()) << chunk;
        EXPECT_EQ(ops, QStringList({Op::Get, Op::End, Op::Start})) << chunk;
    }
}

TEST(ContextWire, InputThatCannotBeAFrameFailsTheReader) {
    QCborMap oldVersion = Message(Op::Get);
    // Replaces the version that Message put in, so the operation is still valid and the version is
    // the one thing wrong. noOp below is the reverse: right version, no operation.
    oldVersion.insert(QStringLiteral("v"), 2);
    QCborMap noOp;
    noOp.insert(QStringLiteral("v"), Version);
    // A length with no body of its own: the reader has to refuse on the number alone instead of
    // waiting for that many bytes.
    QByteArray tooLong(4, '\0');
    qToBigEndian(static_cast<quint32>(MaxFrameLength + 1), tooLong.data());

    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty frame", Framed(QByteArray())},
        {"over the limit", tooLong},
        {"not CBOR", Framed("\xff\xff\xff")},
        {"not a map", Framed(QCborValue(QCborArray{1, 2}).toCbor())},
        {"another version", Framed(oldVersion.toCborValue().toCbor())},
        {"no operation", Framed(noOp.toCborValue().toCbor())},
    };
    for (const auto& bad : cases) {
        FrameReader reader;
        // The bad bytes sit between two good frames. The one before must still come out; the one
        // after must not, because once the length or content is wrong the start of the next frame
        // cannot be relied on.
        reader.Feed(Frame(Message(Op::Get)) + bad.bytes + Frame(Message(Op::Start)));
        ASSERT_TRUE(reader.Next().has_value()) << bad.what;
        EXPECT_FALSE(reader.Next().has_value()) << bad.what;
        EXPECT_TRUE(reader.Failed()) << bad.what;
        EXPECT_FALSE(reader.Error().isEmpty()) << bad.what;
        // Failure is final: even a perfect frame fed later is not delivered.
        reader.Feed(Frame(Message(Op::Get)));
        EXPECT_FALSE(reader.Next().has_value()) << bad.what;
    }
}

TEST(ContextWire, ItemsOutsideTheirFormOrBoundsAreRefused) {
    QCborArray tooMany;
    // The <= makes MaxItems + 1 entries with distinct names, each valid by itself, so the number
    // of items is what gets refused.
    for (int i = 0; i <= ContextLimits::MaxItems; ++i) {
        tooMany.append(QCborArray{QStringLiteral("item%1").arg(i), QString()});
    }
    // Each case breaks one rule and keeps the others. The names and values that are too long
    // exceed their limit by a single character, which pins the bound exactly.
    const QCborValue cases[] = {
        QCborValue(QStringLiteral("items")),
        QCborArray{QStringLiteral("not a pair")},
        QCborArray{QCborArray{QStringLiteral("name")}},
        QCborArray{QCborArray{QStringLiteral("name"), 5}},
        QCborArray{QCborArray{QString(), QStringLiteral("nameless")}},
        QCborArray{
            QCborArray{QString(ContextLimits::MaxNameLength + 1, QLatin1Char('n')), QString()}},
        QCborArray{QCborArray{QStringLiteral("name"),
                              QString(ContextLimits::MaxValueLength + 1, QLatin1Char('v'))}},
        tooMany,
    };
    for (const QCborValue& bad : cases) {
        EXPECT_FALSE(ItemsFromCbor(bad).has_value()) << bad.toDiagnosticNotation().toStdString();
    }
    // An empty array is a valid list of no items, different from the missing result of a refusal.
    EXPECT_EQ(ItemsFromCbor(QCborArray{})->Count(), 0);
}

}  // namespace
