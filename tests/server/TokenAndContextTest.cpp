/*
 * Exercises what a signed-on session may open and hand on: contexts that decide which procedures
 * it can call, tokens that sign on other connections, and the binding of an outside identity. One
 * server process runs for the whole suite, while each test gets a new session already signed on as
 * DEMO1. Tokens are fetched on that session and then used on separate connections, which have not
 * signed on themselves.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QRegularExpression>

#include "DemoServerProcess.h"
#include "WinsockSession.h"

namespace {

// The anchors demand the whole string: ZQR and 32 upper-case hex digits, 35 characters in all.
const QRegularExpression TokenForm(QStringLiteral("^ZQR[0-9A-F]{32}$"));

class TokenAndContext : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<DemoServerProcess>();
        ASSERT_TRUE(server_->Start()) << server_->Error().toStdString();
    }
    static void TearDownTestSuite() { server_.reset(); }
    // Contexts belong to the session, so a new one starts each test with none open. What the
    // server itself keeps can last from one test to the next.
    void SetUp() override {
        session_ = std::make_unique<WinsockSession>(server_->Host(), server_->Port());
        ASSERT_EQ(session_->SignOn("DEMO1", "DEMOVER1!").lines.value(0), "101");
    }
    static WinsockSession Open() { return WinsockSession(server_->Host(), server_->Port()); }

    static std::unique_ptr<DemoServerProcess> server_;
    std::unique_ptr<WinsockSession> session_;
};

std::unique_ptr<DemoServerProcess> TokenAndContext::server_;

TEST_F(TokenAndContext, ContextsOpenOnlyWhereTheUserMay) {
    WinsockSession& s = *session_;
    // Signed on but with no context open, the echo is refused in the security segment. The same
    // call succeeds below once the example context has been created.
    const auto outside = s.Call(ServerProcedure::ExampleEchoString, {"hi"});
    EXPECT_TRUE(outside.security.contains("not registered")) << outside.security.toStdString();

    EXPECT_EQ(s.Call(ServerProcedure::CreateContext, {Encipher("")}).lines.value(0), "1");
    EXPECT_EQ(s.Call(ServerProcedure::CreateContext, {Encipher(ExampleContext)}).lines.value(0),
              "1");
    const auto echo = s.Call(ServerProcedure::ExampleEchoString, {"Owls at noon"});
    EXPECT_TRUE(echo.security.isEmpty());
    EXPECT_EQ(echo.lines.value(0), "Owls at noon");

    for (const QString& name :
         {QStringLiteral("QVN RESTRICTED EXAMPLE"), QStringLiteral("NO SUCH")}) {
        // A refused context is reported in the data line, so an empty security segment alone does
        // not mean that it opened.
        const auto refused = s.Call(ServerProcedure::CreateContext, {Encipher(name)});
        EXPECT_TRUE(refused.lines.value(0).contains("does not have access to option"))
            << refused.lines.value(0).toStdString();
    }
    // A refused context leaves none open.
    EXPECT_FALSE(s.Call(ServerProcedure::ExampleEchoString, {"hi"}).security.isEmpty());
}

// The session that fetched the token stays open while another connection signs on with it, without
// any codes. The second use gets 0, because the first one spent the token.
TEST_F(TokenAndContext, AHandOffTokenSignsOnOnce) {
    const QString token = session_->Call(ServerProcedure::GetToken).lines.value(0);
    ASSERT_TRUE(TokenForm.match(token).hasMatch()) << token.toStdString();
    {
        WinsockSession child = Open();
        EXPECT_EQ(child.Call(ServerProcedure::AvCode, {token}).lines.value(0), "101");
    }
    WinsockSession again = Open();
    EXPECT_EQ(again.Call(ServerProcedure::AvCode, {token}).lines.value(0), "0");
}

// In contrast to the hand-off token, this one is used on two connections in turn and gives user
// 101 both times.
TEST_F(TokenAndContext, ASharedContextTokenServesEveryApplicationOfTheDesktop) {
    const auto ccow = session_->Call(ServerProcedure::GetCcowToken);
    ASSERT_TRUE(TokenForm.match(ccow.lines.value(0)).hasMatch());
    // The second line joins the user number and the domain name with "^".
    EXPECT_EQ(ccow.lines.value(1), "101^AUTH.QVN.SAMPLE");
    for (int i = 0; i < 2; ++i) {
        WinsockSession other = Open();
        EXPECT_EQ(other.Call(ServerProcedure::AvCode, {ccow.lines.value(0)}).lines.value(0), "101");
    }
    EXPECT_EQ(session_->Call(ServerProcedure::CcowVaultParam).lines,
              QStringList({"QVN-CCOW-", "DEMO-PASSCODE"}));
}

// Two calls on one session must give different tokens, so a token kept from an earlier call would
// fail here.
TEST_F(TokenAndContext, VisitorTokensAreFreshEachTime) {
    const QString first = session_->Call(ServerProcedure::SetVisitor).lines.value(0);
    const QString second = session_->Call(ServerProcedure::SetVisitor).lines.value(0);
    EXPECT_TRUE(TokenForm.match(first).hasMatch());
    EXPECT_NE(first, second);
}

TEST_F(TokenAndContext, IdentityBindingNeedsTheServersSecret) {
    EXPECT_EQ(session_
                  ->Call(ServerProcedure::IamBindUser,
                         {"S-1-5-21-1", "demo-binding-secret-change-me", "user@example.org"})
                  .lines.value(0),
              "1");
    EXPECT_EQ(session_->Call(ServerProcedure::IamBindUser, {"S-1-5-21-1", "guess", "x@example.org"})
                  .lines.value(0),
              "0");
}

}  // namespace
