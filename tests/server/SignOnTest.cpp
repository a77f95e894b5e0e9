// Sign-on through the client's transport against the seeded authenticating server.
#include <gtest/gtest.h>

#include "DemoServerProcess.h"
#include "WinsockSession.h"

namespace {

// Each test starts its own server, so failed attempts, locks and chosen divisions do not carry
// over to the next test.
class SignOn : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server_.Start()) << server_.Error().toStdString(); }
    // Each call makes a new connection to the same server, with its own sign-on state.
    WinsockSession Open() { return WinsockSession(server_.Host(), server_.Port()); }
    DemoServerProcess server_;
};

TEST_F(SignOn, SetupAnswersTheServerLinesAndTheIntroText) {
    WinsockSession session = Open();
    ASSERT_TRUE(session.Connected());
    // Setup is asked once with an empty first parameter and once with an enciphered identity; both
    // must give the same answer, before anyone has signed on.
    for (const QString& parameter : {QString(), Encipher("S-1-22-1-1000")}) {
        const auto setup = session.Call(ServerProcedure::SignonSetup, {parameter, "1"});
        EXPECT_TRUE(setup.security.isEmpty());
        // The size is asserted first because indexing past the end of the list is not allowed.
        // Elsewhere value() is used, which gives an empty string for a line that is not there.
        ASSERT_EQ(setup.lines.size(), 8);
        EXPECT_EQ(setup.lines[0], "QVN-AUTH");
        EXPECT_EQ(setup.lines[1], "QVNA");
        EXPECT_EQ(setup.lines[2], "AUTH");
        EXPECT_EQ(setup.lines[5], "0");
        EXPECT_EQ(setup.lines[6], "AUTH.QVN.SAMPLE");
        EXPECT_EQ(setup.lines[7], "0");
    }
    const auto intro = session.Call(ServerProcedure::IntroMsg);
    EXPECT_EQ(intro.lines.value(0), "Welcome to the Qvn Sample Server (authenticating).");
    EXPECT_GE(intro.lines.size(), 3);
    EXPECT_FALSE(session.Call(ServerProcedure::AvHelp).lines.value(0).isEmpty());
}

TEST_F(SignOn, CodePairsAreAnsweredInTheReplyForm) {
    struct Case {
        const char* access;
        const char* verify;
        const char* line0;
        const char* line1;
        const char* line2;
        const char* line3Part;
    };
    const Case cases[] = {
        {"DEMO1", "DEMOVER1!", "101", "0", "0", ""},
        {"demo1", "demover1!", "101", "0", "0", ""},
        {"DEMO1", "WRONG1!", "0", "0", "0", "Not a valid ACCESS CODE/VERIFY CODE pair."},
        {"NOSUCH", "DEMOVER1!", "0", "0", "0", "Not a valid ACCESS CODE/VERIFY CODE pair."},
        {"BARRED1", "BARREDV1!", "0", "1", "0", "not permitted"},
        {"EXPIRED1", "OLDVER1!", "0", "0", "1", "must be changed"},
    };
    for (const Case& c : cases) {
        // A new connection for each row: failed attempts are counted by connection, and the third
        // would bar the rows after it.
        WinsockSession session = Open();
        const auto reply = session.SignOn(c.access, c.verify);
        EXPECT_TRUE(reply.security.isEmpty());
        ASSERT_GE(reply.lines.size(), 4) << c.access;
        EXPECT_EQ(reply.lines[0], c.line0) << c.access;
        EXPECT_EQ(reply.lines[1], c.line1) << c.access;
        EXPECT_EQ(reply.lines[2], c.line2) << c.access;
        EXPECT_TRUE(reply.lines[3].contains(c.line3Part)) << reply.lines[3].toStdString();
    }
}

TEST_F(SignOn, AcceptedUserReadsDetailsAndPostSignOnMessage) {
    WinsockSession session = Open();
    const auto plain = session.SignOn("DEMO1", "DEMOVER1!");
    ASSERT_EQ(plain.lines.value(0), "101");
    EXPECT_EQ(plain.lines.value(5), "0");
    const auto info = session.Call(ServerProcedure::GetUserInfo);
    EXPECT_EQ(info.lines,
              QStringList({"101", "LINKOR,DEMO", "Demo Linkor", "", "DEMONSTRATOR",
                           "INFORMATION SYSTEMS", "ENGLISH", "300", "1000000101V100101"}));
    EXPECT_EQ(session.Call(ServerProcedure::GetLinkorInfo).lines.value(0), "200");

    WinsockSession withMessage = Open();
    const auto reply = withMessage.SignOn("MSG1", "MSGVER1!");
    ASSERT_EQ(reply.lines.size(), 8);
    EXPECT_EQ(reply.lines[0], "105");
    EXPECT_EQ(reply.lines[5], "2");
    EXPECT_EQ(reply.lines[6], "Your account will be reviewed on Friday.");
}

// Two limits are at work. Three wrong attempts close sign-on for the connection, and five wrong
// attempts, counted across connections, lock the code pair. The order of the blocks matters: three
// wrong codes on the first connection and two on the second make the five.
TEST_F(SignOn, AConnectionGetsThreeAttemptsAndACodePairLocksAfterFive) {
    {
        WinsockSession session = Open();
        EXPECT_EQ(session.SignOn("LOCK1", "WRONG1!").lines.value(1), "0");
        EXPECT_EQ(session.SignOn("LOCK1", "WRONG2!").lines.value(1), "0");
        const auto third = session.SignOn("LOCK1", "WRONG3!");
        EXPECT_EQ(third.lines.value(1), "1");
        EXPECT_TRUE(third.lines.value(3).contains("Too many"));
        // Even the right pair is refused on this connection now.
        EXPECT_EQ(session.SignOn("LOCK1", "LOCKVER1!").lines.value(0), "0");
    }
    {
        WinsockSession session = Open();
        EXPECT_EQ(session.SignOn("LOCK1", "WRONG4!").lines.value(0), "0");
        EXPECT_EQ(session.SignOn("LOCK1", "WRONG5!").lines.value(0), "0");
    }
    WinsockSession session = Open();
    const auto locked = session.SignOn("LOCK1", "LOCKVER1!");
    EXPECT_EQ(locked.lines.value(0), "0");
    EXPECT_EQ(locked.lines.value(1), "1");
    EXPECT_TRUE(locked.lines.value(3).contains("locked")) << locked.lines.value(3).toStdString();
    // Other users are not affected.
    WinsockSession other = Open();
    EXPECT_EQ(other.SignOn("DEMO1", "DEMOVER1!").lines.value(0), "101");
}

// The list starts with its count, then gives one line for each division, with pieces separated by
// "^". The last piece is 1 for ANNEX, and its third piece, 612, is what the user details report
// before anything is set.
TEST_F(SignOn, DivisionsAreListedAndOneOfThemSet) {
    WinsockSession session = Open();
    ASSERT_EQ(session.SignOn("DIVS1", "DIVSVER1!").lines.value(0), "102");
    const auto divisions = session.Call(ServerProcedure::DivisionGet);
    EXPECT_EQ(divisions.lines,
              QStringList({"3", "1^MAIN CAMPUS^500^0", "2^ANNEX^612^1", "3^CLINIC^45^0"}));
    EXPECT_EQ(session.Call(ServerProcedure::GetUserInfo).lines.value(3), "612");
    // DivisionSet takes the third piece of a line, not the first. 999 is not in the user's list
    // and is answered 0; 45 is CLINIC, and the user details then report it.
    EXPECT_EQ(session.Call(ServerProcedure::DivisionSet, {"999"}).lines.value(0), "0");
    EXPECT_EQ(session.Call(ServerProcedure::DivisionSet, {"45"}).lines.value(0), "1");
    EXPECT_EQ(session.Call(ServerProcedure::GetUserInfo).lines.value(3), "45");

    WinsockSession single = Open();
    ASSERT_EQ(single.SignOn("DEMO1", "DEMOVER1!").lines.value(0), "101");
    // A user without divisions to choose from gets just the count 0.
    EXPECT_EQ(single.Call(ServerProcedure::DivisionGet).lines, QStringList({"0"}));
}

TEST_F(SignOn, FederatedTokensAreRefusedUntilATokenServiceIsTrusted) {
    WinsockSession session = Open();
    const auto reply = session.Call(ServerProcedure::EssoValidate, {""});
    EXPECT_EQ(reply.lines.value(0), "0");
    EXPECT_FALSE(reply.lines.value(3).isEmpty());
}

}  // namespace
