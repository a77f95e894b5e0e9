// The command's session against a server that stops answering, with a call
// time limit below the 30 s that the command allows: one limit for the whole
// call, and a shell that reports the stall once and connects again, context
// and all.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>

#include "linkor/cli/CliSession.h"
#include "linkor/util/ZQRHash.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ServerProcedures.h"
#include "linkor/wire/SocketLayer.h"
#include "tests/signon/Conversation.h"
#include "tests/support/MillisecondsOf.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/ShortTimeLimit.h"

using namespace ServerProcedure;

namespace {

// Drives a CliSession against a scripted loopback server that answers a set number of exchanges
// and then falls silent. Each test builds the Conversation first, because its port goes into the
// options, then the session, and shortens the session component's time limit before Connect. What
// the session prints is captured and read back together with its exit codes. The parameterized
// test moves the stall through sign-on and call, and the shell test follows one session over two
// connections.
constexpr int Limit = 3;
// 3 * 1000 + 2000 gives 5000 ms. A limit that started afresh for a second wait would need at least
// 6000 ms and so break the bound, while one limit has two seconds to spare.
constexpr long long WholeCallBoundMs = Limit * 1000 + 2000;
const QString Echo = ExampleEchoString;

CliOptions OptionsFor(const Conversation& server, CliOptions::Command command) {
    CliOptions options;
    options.command = command;
    options.server = QStringLiteral("127.0.0.1");
    options.port = server.Port();
    return options;
}

class CliSessionStall : public testing::Test {
  protected:
    // As a fixture member it is built before the test body and destroyed after it, so it outlives
    // the server and session that the body declares.
    RegistrySandbox registry;
};

// Where the server stops answering: after how many calls of the silent
// sign-on it answered, and how the command then ends.
struct StallPoint {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char* where;
    // Counts from the start of SilentSignOn() and must not exceed its size, since it is added to
    // the begin iterator.
    int answered;
    int exitCode;
};

class WholeCall : public CliSessionStall, public testing::WithParamInterface<StallPoint> {};

TEST_P(WholeCall, TakesOneLimitWhereverTheServerStalls) {
    const std::vector<Exchange> signOn = SilentSignOn();
    const StallPoint& point = GetParam();
    // Copies the first exchanges of the sign-on as the script; with 0 answered the range is empty
    // and the first call already stalls.
    Conversation server({signOn.begin(), signOn.begin() + point.answered},
                        Conversation::Ending::Stall);
    CliOptions options = OptionsFor(server, CliOptions::Command::Call);
    options.procedure = Echo;
    options.params = QStringList{QStringLiteral("Hello")};
    CliSession session(options, QStringLiteral("acc;ver"));
    ShortTimeLimit::Set(session.Component(), Limit);
    testing::internal::CaptureStderr();
    int code = ExitCode::Success;
    const long long took = MillisecondsOf([&] {
        code = session.Connect();
        // The call runs only after a good sign-on, so code holds the result of the step that
        // failed: Connect at the first three points, RunCall at MidReply.
        if (code == ExitCode::Success) {
            code = session.RunCall();
        }
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LT(took, WholeCallBoundMs);
    EXPECT_EQ(code, point.exitCode);
    EXPECT_NE(err.find("WSAETIMEDOUT"), std::string::npos) << err;
    // The session is still in scope here, so the close must come from giving up the connection and
    // not from its destructor.
    EXPECT_TRUE(server.Server().WaitForClientCloses(1, 10'000));
}

INSTANTIATE_TEST_SUITE_P(Points, WholeCall,
                         testing::Values(StallPoint{"SetUp", 0, ExitCode::ConnectFailed},
                                         StallPoint{"DivisionGet", 2, ExitCode::ConnectFailed},
                                         StallPoint{"UserInfo", 3, ExitCode::ConnectFailed},
                                         StallPoint{"MidReply", 6, ExitCode::CallFailed}),
                         [](const testing::TestParamInfo<StallPoint>& info) {
                             return std::string(info.param.where);
                         });

TEST_F(CliSessionStall, ShellReportsTheStallOnceAndTheNextLineConnectsAgainWithItsContext) {
    const std::vector<Exchange> withContext =
        SilentSignOn() + std::vector<Exchange>{{CreateContext, {"1"}}};
    // The first connection completes sign-on and context and then stalls on the echo; the second
    // repeats both and answers it.
    Conversation server =
        Conversation::OverConnections({{withContext, Conversation::Ending::Stall},
                                       {withContext + std::vector<Exchange>{{Echo, {"again"}}}}});
    CliOptions options = OptionsFor(server, CliOptions::Command::Shell);
    options.context = ExampleContext;
    CliSession session(options, QStringLiteral("acc;ver"));
    ShortTimeLimit::Set(session.Component(), Limit);
    ASSERT_EQ(session.Connect(), ExitCode::Success);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The quotes keep the procedure name one shell word even if it holds blanks.
    const QString line = QStringLiteral("\"%1\" x").arg(Echo);
    session.RunLine(line);
    session.RunLine(line);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    // The first line's reply never ended; the connection was given up and
    // the second line signed on anew, context and all.
    EXPECT_EQ(out, "again\n");
    size_t reports = 0;
    for (size_t at = err.find("linkor:"); at != std::string::npos;
         at = err.find("linkor:", at + 1)) {
        ++reports;
    }
    EXPECT_EQ(reports, 1u) << err;
    EXPECT_NE(err.find("WSAETIMEDOUT"), std::string::npos) << err;
    // The second line succeeded, yet the shell's exit code still tells of the earlier failure.
    EXPECT_EQ(session.ShellExitCode(), ExitCode::CallFailed);
    EXPECT_TRUE(session.Component().Connected());
    EXPECT_EQ(session.Component().CurrentContext(), ExampleContext);
    const Request restored = server.RequestFor(CreateContext, 3);
    ASSERT_EQ(restored.params.size(), 1);
    // The context travels enciphered, so it is deciphered before the comparison.
    EXPECT_EQ(Decipher(restored.params.at(0).value), ExampleContext);
}

// A server that stops answering at the keep-alive pulse: the pulse's failure
// is its one report, and the next line signs on anew instead of failing with
// "connection lost" for the same stall.
TEST_F(CliSessionStall, AStallAtThePulseIsReportedOnceAndTheNextLineConnectsAgain) {
    Conversation server = Conversation::OverConnections(
        {{SilentSignOn(), Conversation::Ending::Stall},
         {SilentSignOn() + std::vector<Exchange>{{Echo, {"again"}}}}});
    CliSession session(OptionsFor(server, CliOptions::Command::Shell), QStringLiteral("acc;ver"));
    ShortTimeLimit::Set(session.Component(), Limit);
    ASSERT_EQ(session.Connect(), ExitCode::Success);
    EXPECT_THROW(session.Component().SendPulse(), ELinkorError);
    QCoreApplication::processEvents();

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    session.RunLine(QStringLiteral("\"%1\" x").arg(Echo));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "again\n");
    EXPECT_EQ(err.find("linkor:"), std::string::npos) << err;
    EXPECT_EQ(session.ShellExitCode(), ExitCode::Success);
}

// Bytes a server sends unasked after a finished reply are never the next
// call's result.
TEST_F(CliSessionStall, BytesSentUnaskedAreNeverTheNextResult) {
    ScriptedServer server;
    server.AcceptHandshake();
    for (const Exchange& exchange : SilentSignOn()) {
        server.ExpectRequest().Reply(exchange.security, {},
                                     Conversation::ReplyData(exchange.lines));
    }
    server.ExpectRequest().Reply({}, {}, Conversation::ReplyData({"first"})).Hold();
    server.Send(ScriptedServer::EncodeReply({}, {}, "1"));
    server.ExpectRequest().Reply({}, {}, Conversation::ReplyData({"second"}));
    server.ExpectRequest().Reply({}, {}, {});
    server.Start();
    CliOptions options;
    options.command = CliOptions::Command::Shell;
    options.server = QStringLiteral("127.0.0.1");
    options.port = server.Port();
    CliSession session(options, QStringLiteral("acc;ver"));
    ASSERT_EQ(session.Connect(), ExitCode::Success);

    testing::internal::CaptureStdout();
    const QString line = QStringLiteral("\"%1\" x").arg(Echo);
    session.RunLine(line);
    // The first reply has been read whole; the unasked bytes come now and
    // wait on the connection when the next line goes out.
    server.Release();
    const SocketLayer::Readiness readable = SocketLayer::WaitReady(
        SocketLayer::FromComponentHandle(session.Component().Socket()), false, 10'000);
    session.RunLine(line);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(readable, SocketLayer::Readiness::Ready);
    EXPECT_EQ(out, "first\nsecond\n");
    EXPECT_EQ(session.ShellExitCode(), ExitCode::Success);
}

}  // namespace
