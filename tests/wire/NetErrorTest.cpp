#include <gtest/gtest.h>

#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/SocketLayer.h"
#include "linkor/wire/Wsockc.h"

namespace {

// ADD_FAILURE records the failure without leaving the function, so a dummy error with code -1 is
// returned for the caller to go on with.
ELinkorError Raised(TZQRWinsock& session, const QString& action, int errType) {
    try {
        session.NetError(action, errType);
    } catch (const ELinkorError& error) {
        return error;
    }
    ADD_FAILURE() << "NetError returned";
    return ELinkorError({}, {}, -1, {});
}

class NetErrorTest : public testing::Test {
  protected:
    void SetUp() override {
        CallTiming::CallPending = false;
        CallTiming::CallTimeLimit = 0;
        // A failure of a test before this one leaves its number behind.
        SocketLayer::SetLastSocketError(0);
    }
    void TearDown() override { SetUp(); }

    // Moves the start time back instead of waiting, so the tests need no sleep.
    void StartCallSecondsAgo(int limit, int secondsAgo) {
        CallTiming::CallPending = true;
        CallTiming::CallTimeLimit = limit;
        CallTiming::CallStartTime =
            std::chrono::steady_clock::now() - std::chrono::seconds(secondsAgo);
    }

    TZQRWinsock session;
};

TEST_F(NetErrorTest, ComposesTheThreeLineMessage) {
    const ELinkorError error = Raised(session, QStringLiteral("recv"), 10054);
    EXPECT_EQ(error.Code(), 10054);
    EXPECT_EQ(error.Action(), u"recv");
    EXPECT_EQ(error.Mnemonic(), u"WSAECONNRESET - Connection reset by peer.");
    EXPECT_EQ(error.Message(),
              u"Error encountered.\r\nFunction was: recv\r\nError was: WSAECONNRESET - "
              u"Connection reset by peer.");
    EXPECT_FALSE(session.xFlush);
}

TEST_F(NetErrorTest, MnemonicsForCodesOutsideTheTable) {
    EXPECT_EQ(Raised(session, {}, 10101).Mnemonic(), u"10101");
    EXPECT_EQ(Raised(session, {}, 20003).Mnemonic(), u"20003");
    EXPECT_EQ(Raised(session, {}, 0).Message(),
              u"Error encountered.\r\nFunction was: \r\nError was: No error code returned");
}

TEST_F(NetErrorTest, FailureAfterTheLimitIsATimeOutAndMarksTheDrain) {
    // Limit 1 second, 3 elapsed.
    StartCallSecondsAgo(1, 3);
    const ELinkorError error = Raised(session, QStringLiteral("recv"), 0);
    EXPECT_EQ(error.Code(), 10060);
    EXPECT_EQ(error.Mnemonic(), u"WSAETIMEDOUT - Connection timed out.");
    EXPECT_TRUE(session.xFlush);
}

TEST_F(NetErrorTest, FailureBeforeTheLimitOrWithoutOneIsNotATimeOut) {
    SocketLayer::SetLastSocketError(10054);
    StartCallSecondsAgo(30, 0);
    EXPECT_EQ(Raised(session, QStringLiteral("recv"), 0).Code(), 10054);
    // A limit of 0 means no limit, even after 100 seconds.
    StartCallSecondsAgo(0, 100);
    EXPECT_EQ(Raised(session, QStringLiteral("recv"), 0).Code(), 10054);
    SocketLayer::SetLastSocketError(0);
    EXPECT_EQ(Raised(session, QStringLiteral("recv"), 0).Mnemonic(), u"No error code returned");
    EXPECT_FALSE(session.xFlush);
}

// Uses the same overdue call as the time-out test, but the code 20002 is kept and no drain is
// marked.
TEST_F(NetErrorTest, LibraryNumbersAreNotReclassified) {
    StartCallSecondsAgo(1, 3);
    const ELinkorError error = Raised(session, QStringLiteral("server text"), 20002);
    EXPECT_EQ(error.Code(), 20002);
    EXPECT_EQ(error.Mnemonic(), u"M Error - Use ^YTRQ");
    EXPECT_FALSE(session.xFlush);
}

}  // namespace
