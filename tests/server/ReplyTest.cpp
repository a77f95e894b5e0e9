/*
 * Checks the exact bytes a reply becomes on the wire: two length-prefixed segments, the data, then
 * byte 4.
 */
#include <gtest/gtest.h>

#include "linkor/server/Reply.h"

TEST(Reply, LaysOutSegmentsDataAndTheEndByte) {
    // The length 9 is needed because zero bytes would otherwise end the literal.
    EXPECT_EQ(EncodeReply(ResultLines({"1", "two"})), QByteArray("\x00\x00"
                                                                 "1\r\ntwo\x04",
                                                                 9));
    EXPECT_EQ(EncodeReply(Reply{"sec", "U411", "d"}), QByteArray("\x03sec\x04U411d\x04"));
    EXPECT_EQ(EncodeReply(ErrorReport("why")), QByteArray("\x00\x00\x18why\x04", 7));
}

TEST(Reply, CutsASegmentToTheLengthOneByteCanHold) {
    const QByteArray bytes = EncodeReply(SecurityRefusal(QString(300, QChar('x'))));
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 255);
    // Length byte, cut text, empty second segment, end byte.
    EXPECT_EQ(bytes.size(), 1 + 255 + 1 + 1);
}
