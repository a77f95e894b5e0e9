// The sample's visitor sign-on across the two seeded servers.
#include <gtest/gtest.h>

#include <memory>

#include "DemoServerProcess.h"
#include "WinsockSession.h"

namespace {

QStringList SignonSetupLines(WinsockSession& session, const QString& securityPhrase) {
    return session
        .Call(ServerProcedure::SignonSetup, {VisitorPhrasePrefix + Encipher(securityPhrase), "1"})
        .lines;
}

class VisitorSignOn : public testing::TestWithParam<const char*> {
  protected:
    // The pair of servers is shared by the tests of a suite. googletest counts the instantiated
    // TEST_P tests and the plain TEST_F tests as separate suites, so this runs once for each of
    // the two.
    static void SetUpTestSuite() {
        pair_ = std::make_unique<DemoServerPair>();
        ASSERT_TRUE(pair_->Start()) << pair_->Error().toStdString();
    }
    static void TearDownTestSuite() { pair_.reset(); }
    // Signs on at the authenticating server and asks it for a token. The session closes on return,
    // so the token has to outlive the connection that fetched it. The check is an EXPECT because
    // ASSERT macros cannot be used in a function that returns a value; callers that need a token
    // check for an empty one.
    static QString VisitorToken() {
        WinsockSession auth(pair_->authenticating.Host(), pair_->authenticating.Port());
        EXPECT_EQ(auth.SignOn("DEMO1", "DEMOVER1!").lines.value(0), "101");
        return auth.Call(ServerProcedure::SetVisitor).lines.value(0);
    }
    static WinsockSession OpenRemote() {
        return WinsockSession(pair_->remote.Host(), pair_->remote.Port());
    }
    static std::unique_ptr<DemoServerPair> pair_;
};

std::unique_ptr<DemoServerPair> VisitorSignOn::pair_;

TEST_P(VisitorSignOn, AKeyPhraseAndATokenSignTheVisitorOnOnce) {
    const QString token = VisitorToken();
    ASSERT_FALSE(token.isEmpty());
    const QString phrase = QString::fromLatin1(GetParam()) + "^" + token;
    {
        WinsockSession remote = OpenRemote();
        const QStringList setup = SignonSetupLines(remote, phrase);
        // Exactly 8 lines, indexes 0 to 7, means that no reason line follows. The fatal check also
        // guards the plain indexing below.
        ASSERT_EQ(setup.size(), 8) << setup.join('|').toStdString();
        EXPECT_EQ(setup[0], "QVN-REMOTE");
        EXPECT_EQ(setup[5], "1");
        // A second set-up call on the signed-on connection says so again.
        EXPECT_EQ(remote.Call(ServerProcedure::SignonSetup, {"", "1"}).lines.value(5), "1");
        EXPECT_EQ(remote.Call(ServerProcedure::GetUserInfo).lines.value(1), "LINKOR,DEMO");
        // The visitor can create a context and call a procedure in it, so the sign-on gives
        // working access and not just a name.
        EXPECT_EQ(
            remote.Call(ServerProcedure::CreateContext, {Encipher(ExampleContext)}).lines.value(0),
            "1");
        EXPECT_EQ(remote.Call(ServerProcedure::ExampleEchoString, {"Hello"}).lines.value(0),
                  "Hello");
        // A visitor's own connection gets an empty line instead of a token, so it cannot be used
        // to travel on.
        EXPECT_EQ(remote.Call(ServerProcedure::SetVisitor).lines.value(0), "");
    }
    // The phrase that just worked is sent again on a new connection. The token was spent by the
    // first sign-on, so the same text is now refused.
    WinsockSession replay = OpenRemote();
    const QStringList refused = SignonSetupLines(replay, phrase);
    EXPECT_EQ(refused.value(5), "0");
    EXPECT_TRUE(refused.value(8).contains("not genuine")) << refused.value(8).toStdString();
    // The refused connection stays usable for the intro text, which then opens with the visitor
    // message, but calls that need a user still fail.
    EXPECT_TRUE(
        replay.Call(ServerProcedure::IntroMsg).lines.value(0).startsWith("Visitor sign-on"));
    EXPECT_FALSE(replay.Call(ServerProcedure::GetUserInfo).security.isEmpty());
}

// The two phrases hold the same words in a different order, and the test expects both to be
// accepted.
INSTANTIATE_TEST_SUITE_P(SamplePhrases, VisitorSignOn,
                         testing::Values("Owls over Rome", "Rome over Owls"));

// No token is fetched for this phrase: what follows the caret is a constant. As a TEST_F it has no
// parameter, so GetParam must not be called here.
TEST_F(VisitorSignOn, TheHttpPhraseSignsOnWithoutAnAuthenticatingServer) {
    WinsockSession remote = OpenRemote();
    EXPECT_EQ(SignonSetupLines(remote, "ROME OVER OWLS^ZQRHDL263-905172_0").value(5), "1");
    EXPECT_EQ(remote.Call(ServerProcedure::GetUserInfo).lines.value(1), "VISITOR,HTTP SAMPLE");
    EXPECT_EQ(
        remote.Call(ServerProcedure::CreateContext, {Encipher(ExampleContext)}).lines.value(0),
        "1");
}

TEST_F(VisitorSignOn, WrongPhrasesSignNobodyOnAndSayWhy) {
    // The token is a real one, so the first case can fail for nothing but its key phrase.
    const QString token = VisitorToken();
    struct Case {
        QString phrase;
        const char* reason;
    };
    // The rows break one part at a time: an unknown key phrase, the HTTP phrase with another
    // token, a good key phrase with a made-up token, and a text without the caret that separates
    // the two.
    const Case cases[] = {
        {"Owls over Paris^" + token, "not valid for this server"},
        {"ROME OVER OWLS^ZQRHDL000-000000_0", "not valid for this server"},
        {"Owls over Rome^ZQR00000000000000000000000000000000", "not genuine"},
        {"no caret at all", "key phrase and a token"},
    };
    for (const Case& c : cases) {
        // Each case has its own connection, so an earlier refusal cannot affect a later answer.
        WinsockSession remote = OpenRemote();
        const QStringList setup = SignonSetupLines(remote, c.phrase);
        EXPECT_EQ(setup.value(5), "0") << c.reason;
        EXPECT_TRUE(setup.value(8).contains(c.reason)) << setup.value(8).toStdString();
    }
}

TEST(VisitorSignOnAlone, AnUnreachableAuthenticatingServerIsReported) {
    DemoServerProcess auth;
    ASSERT_TRUE(auth.Start()) << auth.Error().toStdString();
    // The address is taken while the server runs and the server is stopped afterwards, which
    // leaves a well-formed address with nobody listening.
    const QString address = auth.Address();
    auth.Stop();
    DemoServerProcess remoteServer;
    DemoServerProcess::Options options;
    options.seed = DemoServerProcess::Seed::Remote;
    options.extraArguments = {"--authenticating-server", address};
    ASSERT_TRUE(remoteServer.Start(options)) << remoteServer.Error().toStdString();
    WinsockSession remote(remoteServer.Host(), remoteServer.Port());
    // The same phrase gets "not genuine" when the authenticating server answers. Here the reason
    // has to name the connection instead, so a user is not told that the token was bad.
    const QStringList setup =
        SignonSetupLines(remote, "Owls over Rome^ZQR00000000000000000000000000000000");
    EXPECT_EQ(setup.value(5), "0");
    EXPECT_TRUE(setup.value(8).contains("cannot be reached")) << setup.value(8).toStdString();
}

}  // namespace
