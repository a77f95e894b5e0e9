/*
 * Feeds lists of receives to a ReplyReader and checks how it splits them into two length-prefixed
 * segments and the data behind them, and when it reports the reply finished. The table cases run
 * through one loop that replays the same receives in three ways, with a new reader for each way
 * and the same expected outcome. Receive boundaries are part of the input: an end byte finishes
 * the data only as the last byte of a receive.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "linkor/wire/ReplyReader.h"

namespace {

constexpr qsizetype ReceiveSize = 32767;

struct ReaderCase {
    const char* name;
    std::vector<QByteArray> receives;
    ReplyReader::Status status;
    QByteArray security;
    QByteArray application;
    // Compared only when the status is Complete: in GarbageAfterEndByteKeepsReading it is empty
    // here although the reader has already been given "ok".
    QByteArray data;
};

class ReplyReaderCases : public testing::TestWithParam<ReaderCase> {};

// The ways a receive reaches the reader: as plain bytes; as a receive block
// the data may keep (with bytes behind the received ones, which must not be
// taken); written straight into the data's room once the data has begun.
enum class Feeding { Bytes, Blocks, DataSpace };

TEST_P(ReplyReaderCases, ReadsSegmentsAndDataAcrossReceives) {
    const ReaderCase& c = GetParam();
    for (const Feeding feeding : {Feeding::Bytes, Feeding::Blocks, Feeding::DataSpace}) {
        const int mode = static_cast<int>(feeding);
        ReplyReader reader;
        std::vector<QByteArray> blocks;
        for (const QByteArray& received : c.receives) {
            char* const space =
                feeding == Feeding::DataSpace ? reader.DataSpace(ReceiveSize) : nullptr;
            if (space != nullptr) {
                std::memcpy(space, received.constData(), std::size_t(received.size()));
                reader.FeedDataSpace(received.size());
            } else if (feeding == Feeding::Blocks) {
                // The extra bytes begin with an end byte, so a reader that looked past
                // received.size() would take junk as data. The vector keeps the block alive until
                // the reader has been checked.
                blocks.push_back(received + "\x04junk");
                reader.Feed(blocks.back(), received.size());
            } else {
                reader.Feed(received);
            }
        }
        EXPECT_EQ(reader.CurrentStatus(), c.status) << mode;
        EXPECT_EQ(reader.SecuritySegment(), c.security) << mode;
        EXPECT_EQ(reader.ApplicationSegment(), c.application) << mode;
        if (c.status == ReplyReader::Status::Complete) {
            EXPECT_EQ(reader.Data(), c.data) << mode;
        }
    }
}

using B = QByteArray;
// Built from a count and a character, because a QByteArray made from the literal "\0" would stop
// at the NUL and be empty.
const B Z(1, '\0');
const B E(1, '\x04');

// A reply is length, segment, length, segment, data: "\x03sec\x04U411" and "xy" give sec, U411 and
// xy, the 4 being a length there. Literals are split where a letter after a hex escape is itself a
// hex digit, since "\x05ab" would be read as one escape.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyReaderCases,
    testing::Values(
        ReaderCase{"OnlyEndByte", {Z + Z + E}, ReplyReader::Status::Complete, {}, {}, {}},
        ReaderCase{
            "OneReceive", {Z + Z + "hello" + E}, ReplyReader::Status::Complete, {}, {}, "hello"},
        ReaderCase{"SegmentsAndData",
                   {B("\x03sec\x04U411") + "xy" + E},
                   ReplyReader::Status::Complete,
                   "sec",
                   "U411",
                   "xy"},
        ReaderCase{"ByteByByte", {Z, Z, "a", "b", E}, ReplyReader::Status::Complete, {}, {}, "ab"},
        ReaderCase{"EndByteInsideReceiveStays",
                   {Z + Z + "a" + E + "b", "c" + E},
                   ReplyReader::Status::Complete,
                   {},
                   {},
                   "a\x04"
                   "bc"},
        ReaderCase{"SegmentSplitAcrossReceives",
                   {B("\x05"
                      "ab"),
                    B("cde") + Z, "d" + E},
                   ReplyReader::Status::Complete,
                   "abcde",
                   {},
                   "d"},
        ReaderCase{"SegmentEndingAtReceiveEndWaitsForData",
                   {B("\x01") + E + Z},
                   ReplyReader::Status::NeedMore,
                   "\x04",
                   {},
                   {}},
        ReaderCase{"FourAsSegmentLengthIsNoEnd",
                   {B("\x04") + "abcd" + Z + E},
                   ReplyReader::Status::Complete,
                   "abcd",
                   {},
                   {}},
        ReaderCase{"GarbageAfterEndByteKeepsReading",
                   {Z + Z + "ok" + E + "junk"},
                   ReplyReader::Status::NeedMore,
                   {},
                   {},
                   {}},
        ReaderCase{"MoreAfterCompleteIsIgnored",
                   {Z + Z + "ok" + E, "late" + E},
                   ReplyReader::Status::Complete,
                   {},
                   {},
                   "ok"}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

// The limit counts the data alone: with 8, an 11-byte receive passes, being two zero lengths,
// eight data bytes and the end byte.
TEST(ReplyReader, RefusesDataBeyondItsLimit) {
    ReplyReader reader(8);
    EXPECT_EQ(reader.Feed(Z + Z + "12345678" + E), ReplyReader::Status::Complete);
    ReplyReader small(8);
    EXPECT_EQ(small.Feed(Z + Z + "123456789" + E), ReplyReader::Status::TooLarge);

    // Bytes written into the data's room count against the limit alike.
    for (const auto& [more, status] : {std::pair{B("5678") + E, ReplyReader::Status::Complete},
                                       std::pair{B("56789") + E, ReplyReader::Status::TooLarge}}) {
        ReplyReader direct(8);
        direct.Feed(Z + Z + "1234");
        // Room for a whole receive is given out although only four more bytes may come;
        // FeedDataSpace applies the limit, so 4 + 4 passes and 4 + 5 is TooLarge.
        char* const space = direct.DataSpace(ReceiveSize);
        ASSERT_NE(space, nullptr);
        std::memcpy(space, more.constData(), std::size_t(more.size()));
        EXPECT_EQ(direct.FeedDataSpace(more.size()), status) << more.toStdString();
    }
}

}  // namespace
