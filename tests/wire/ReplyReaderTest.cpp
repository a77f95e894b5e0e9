/*
 * Feeds byte sequences to a ReplyReader and checks the status, the two segments and the data it
 * ends with. As the cases build it, a reply is a length byte with that many security bytes, a
 * length byte with that many application bytes, then data closed by byte 4. Each row runs twice,
 * once through each overload of Feed and with a fresh reader, so both ways of handing in bytes
 * must agree. The data limit, set in the constructor, has a test of its own.
 */
#include <gtest/gtest.h>

#include <vector>

#include "linkor/wire/ReplyReader.h"

namespace {

struct ReaderCase {
    const char* name;
    std::vector<QByteArray> receives;
    ReplyReader::Status status;
    QByteArray security;
    QByteArray application;
    QByteArray data;
};

class ReplyReaderCases : public testing::TestWithParam<ReaderCase> {};

TEST_P(ReplyReaderCases, ReadsSegmentsAndDataAcrossReceives) {
    const ReaderCase& c = GetParam();
    // Fed as plain bytes, and as receive blocks the data may keep (each with
    // bytes behind the received ones, which must not be taken).
    for (const bool fromBlocks : {false, true}) {
        ReplyReader reader;
        // Outside the inner loop, so that the blocks are still alive when the reader's segments
        // and data are compared.
        std::vector<QByteArray> blocks;
        for (const QByteArray& received : c.receives) {
            if (fromBlocks) {
                // A reader that went by the block's size would take 00 00 04 as eight bytes ending
                // in "k", and never see the end.
                blocks.push_back(received + "\x04junk");
                reader.Feed(blocks.back(), received.size());
            } else {
                reader.Feed(received);
            }
        }
        EXPECT_EQ(reader.CurrentStatus(), c.status) << fromBlocks;
        EXPECT_EQ(reader.SecuritySegment(), c.security) << fromBlocks;
        EXPECT_EQ(reader.ApplicationSegment(), c.application) << fromBlocks;
        if (c.status == ReplyReader::Status::Complete) {
            EXPECT_EQ(reader.Data(), c.data) << fromBlocks;
        }
    }
}

using B = QByteArray;
// Built by count, since a "\0" literal would convert to an empty QByteArray.
const B Z(1, '\0');
const B E(1, '\x04');

// Byte 4 ends a reply only as the last byte of a receive and outside the segments: "a" 04 "b"
// followed by "c" 04 gives the data "a" 04 "bc", while 01 04 00 is a one-byte security segment and
// still waits for data. Literals are split where a hex digit follows an escape, as "\x05ab" would
// be read as one escape.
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

TEST(ReplyReader, RefusesDataBeyondItsLimit) {
    ReplyReader reader(8);
    // The limit counts data alone: eight digits pass although eleven bytes are fed, and a ninth
    // digit is too much.
    EXPECT_EQ(reader.Feed(Z + Z + "12345678" + E), ReplyReader::Status::Complete);
    ReplyReader small(8);
    EXPECT_EQ(small.Feed(Z + Z + "123456789" + E), ReplyReader::Status::TooLarge);
}

}  // namespace
