#include <gtest/gtest.h>

#include <memory>

#include "DemoServerProcess.h"
#include "WinsockSession.h"
#include "WireTestClient.h"

namespace {

// The three codes are enciphered one by one and the carets between them stay plain, so the server
// can split the single literal before it deciphers the pieces.
QString CvcParameter(const QString& oldCode, const QString& newCode, const QString& confirm) {
    return Encipher(oldCode) + "^" + Encipher(newCode) + "^" + Encipher(confirm);
}

class VerifyCodeChange : public testing::Test {
  protected:
    // A failed assertion here also skips the test body, so no test talks to a server that did not
    // start.
    void SetUp() override { ASSERT_TRUE(server_.Start()) << server_.Error().toStdString(); }
    // WinsockSession cannot be copied; the returned object is built directly in the caller's
    // variable, so its connection is closed once. Host and port are read at each call, which keeps
    // this usable after a restart.
    WinsockSession Open() { return WinsockSession(server_.Host(), server_.Port()); }
    DemoServerProcess server_;
};

TEST_F(VerifyCodeChange, RefusesChangesThatBreakTheRules) {
    WinsockSession session = Open();
    ASSERT_EQ(session.SignOn("CHANGE1", "CHANGEV1!").lines.value(0), "106");
    struct Case {
        const char* oldCode;
        const char* newCode;
        const char* confirm;
        const char* reason;
    };
    // The rows run on one session and rely on each other being refused, as CHANGEV1! must still be
    // current for the next row. Row two differs from the current code in case alone and still
    // counts as the same. SHORT1! has 7 characters, one below the minimum, while NOPUNCT123 is
    // long enough at 10 but has no punctuation.
    const Case cases[] = {
        {"WRONGOLD1!", "NEWVER1!", "NEWVER1!", "not correct"},
        {"CHANGEV1!", "changev1!", "CHANGEV1!", "same as the current one"},
        {"CHANGEV1!", "NEWVER1!", "NEWVER2!", "does not match"},
        {"CHANGEV1!", "SHORT1!", "SHORT1!", "8 to 20 characters"},
        {"CHANGEV1!", "NOPUNCT123", "NOPUNCT123", "mix letters"},
    };
    for (const Case& c : cases) {
        const auto reply = session.Call(ServerProcedure::ChangeVerifyCode,
                                        {CvcParameter(c.oldCode, c.newCode, c.confirm)});
        EXPECT_EQ(reply.lines.value(0), "1") << c.reason;
        EXPECT_TRUE(reply.lines.value(1).contains(c.reason)) << reply.lines.value(1).toStdString();
    }
    // Two plain pieces instead of three enciphered ones must still get an ordinary refusal as the
    // reply.
    const auto malformed = session.Call(ServerProcedure::ChangeVerifyCode, {"plain^text"});
    EXPECT_EQ(malformed.lines.value(0), "1");
}

TEST_F(VerifyCodeChange, OfTwoChangesAtOnceOnlyOneIsMadeAndTheOtherIsRefused) {
    constexpr int Rounds = 3;
    QString current = QStringLiteral("CHANGEV1!");
    for (int round = 0; round < Rounds; ++round) {
        // New codes for each round, so a code left from an earlier round cannot pass for this
        // one's. Round 0 gives RACEA0X! and RACEB0X!, both 8 characters and so just long enough.
        const QString codes[2] = {QStringLiteral("RACEA%1X!").arg(round),
                                  QStringLiteral("RACEB%1X!").arg(round)};
        std::unique_ptr<WireTestClient> clients[2];
        // Both clients sign on with the same code before either change is sent; after the first
        // change that code would no longer be accepted.
        for (auto& client : clients) {
            client = std::make_unique<WireTestClient>();
            ASSERT_TRUE(client->ConnectAndHandshake(server_.Host(), server_.Port()));
            const auto signOn =
                client->Call(ServerProcedure::AvCode, {Encipher("CHANGE1;" + current)});
            ASSERT_TRUE(signOn);
            ASSERT_EQ(signOn->Lines().value(0), "106") << round;
        }
        // Both requests go out before a reply is read, so the server can have the two changes in
        // hand together.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(clients[i]->Send(WireTestClient::CallMessage(
                ServerProcedure::ChangeVerifyCode, {CvcParameter(current, codes[i], codes[i])})));
        }
        QStringList answers[2];
        for (int i = 0; i < 2; ++i) {
            const auto reply = clients[i]->ReadReply();
            ASSERT_TRUE(reply);
            answers[i] = reply->Lines();
        }
        // Equal answers would mean that both changes were made or both refused. Once they differ,
        // the one with "0" is the winner and 1 - winner is the index of the other.
        ASSERT_NE(answers[0].value(0), answers[1].value(0)) << "round " << round;
        const int winner = answers[0].value(0) == "0" ? 0 : 1;
        // The loser is refused for its old code, because the winner's change has already replaced
        // it.
        EXPECT_EQ(answers[1 - winner].value(1), "The current verify code is not correct.");
        // The next round has to sign on with the code that won this one.
        current = codes[winner];
        WinsockSession loser = Open();
        EXPECT_EQ(loser.SignOn("CHANGE1", codes[1 - winner]).lines.value(0), "0");
    }
    WinsockSession session = Open();
    EXPECT_EQ(session.SignOn("CHANGE1", current).lines.value(0), "106");
}

TEST_F(VerifyCodeChange, AChangeSurvivesARestart) {
    {
        // The block closes this session before the server is restarted.
        WinsockSession session = Open();
        ASSERT_EQ(session.SignOn("CHANGE1", "CHANGEV1!").lines.value(0), "106");
        const auto reply = session.Call(ServerProcedure::ChangeVerifyCode,
                                        {CvcParameter("CHANGEV1!", "NEWVER9!", "NEWVER9!")});
        ASSERT_EQ(reply.lines.value(0), "0") << reply.lines.value(1).toStdString();
    }
    ASSERT_TRUE(server_.Restart()) << server_.Error().toStdString();
    // Both codes are tried: a server that fell back to its starting data would accept the old one
    // and refuse the new one.
    WinsockSession before = Open();
    EXPECT_EQ(before.SignOn("CHANGE1", "CHANGEV1!").lines.value(0), "0");
    WinsockSession after = Open();
    EXPECT_EQ(after.SignOn("CHANGE1", "NEWVER9!").lines.value(0), "106");
}

TEST_F(VerifyCodeChange, AnExpiredCodeMustChangeBeforeTheUserIsSignedOn) {
    WinsockSession session = Open();
    const auto expired = session.SignOn("EXPIRED1", "OLDVER1!");
    ASSERT_EQ(expired.lines.value(2), "1");
    EXPECT_FALSE(session.Call(ServerProcedure::GetUserInfo).security.isEmpty());
    const auto changed = session.Call(ServerProcedure::ChangeVerifyCode,
                                      {CvcParameter("OLDVER1!", "FRESHVER1!", "FRESHVER1!")});
    ASSERT_EQ(changed.lines.value(0), "0") << changed.lines.value(1).toStdString();
    // The same connection is signed on by the change itself, with no second sign-on call.
    const auto info = session.Call(ServerProcedure::GetUserInfo);
    EXPECT_TRUE(info.security.isEmpty());
    EXPECT_EQ(info.lines.value(0), "103");

    WinsockSession again = Open();
    const auto reply = again.SignOn("EXPIRED1", "FRESHVER1!");
    EXPECT_EQ(reply.lines.value(0), "103");
    EXPECT_EQ(reply.lines.value(2), "0");
}

TEST_F(VerifyCodeChange, NobodyChangesACodeWithoutSigningOn) {
    WinsockSession session = Open();
    const auto reply = session.Call(ServerProcedure::ChangeVerifyCode,
                                    {CvcParameter("CHANGEV1!", "NEWVER1!", "NEWVER1!")});
    EXPECT_EQ(reply.lines.value(0), "1");
    EXPECT_TRUE(reply.lines.value(1).contains("not signed on"));
}

}  // namespace
