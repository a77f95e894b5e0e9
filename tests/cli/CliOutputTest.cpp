// What the command writes: server text escaped on a terminal, and the wire
// trace without the codes.
#include <gtest/gtest.h>

#include <memory>

#include "tests/cli/LinkorRun.h"

using namespace ServerProcedure;

namespace {

const QString Echo = ExampleEchoString;

TEST_F(LinkorCommand, ServerTextReachesATerminalEscapedAndAPipeUnchanged) {
    const QString hostile = QStringLiteral(
        "\x1b]0;owned\x07red\x1b[31m\ttab\x7f"
        "2J");
    const auto conversation = [&hostile] {
        return std::make_unique<Conversation>(
            SilentSignOn() + std::vector<Exchange>{{Echo, {hostile, "plain"}},
                                                   {Echo, {""}, "Refused \x1b[2J here"}});
    };
    const QByteArray shell = "\"ZQR EXAMPLE ECHO STRING\" x\n\"ZQR EXAMPLE ECHO STRING\" y\n";
    {
        const auto server = conversation();
        const Outcome piped =
            Linkor::Start(QStringList{"shell"} + At(*server), QStringLiteral("a;b"), {}, shell);
        EXPECT_EQ(piped.exitCode, 5);
        EXPECT_EQ(piped.out, hostile.toUtf8() + "\nplain\n");
        EXPECT_TRUE(piped.err.contains("Refused \x1b[2J here")) << piped.err.constData();
    }
    {
        const auto server = conversation();
        RunAs how;
        how.arguments = QStringList{"call"} + At(*server, {Echo, "x"});
        how.codes = QStringLiteral("a;b");
        how.terminal = RunAs::Terminal::Whole;
        const Outcome shown = Linkor::Start(how);
        EXPECT_EQ(shown.exitCode, 0);
        EXPECT_TRUE(shown.terminal.contains("\\x1b]0;owned\\x07red\\x1b[31m\ttab\\x7f2J"))
            << shown.terminal.constData();
        EXPECT_FALSE(shown.terminal.contains('\x1b')) << shown.terminal.constData();
        EXPECT_FALSE(shown.terminal.contains('\x07'));
    }
}

TEST_F(LinkorCommand, TraceWritesEachExchangeToStandardErrorWithoutTheCodes) {
    Conversation server(SilentSignOn() + std::vector<Exchange>{{Echo, {"Hello"}}});
    const Outcome run = Linkor::Start(QStringList{"call", "--trace"} + At(server, {Echo, "Hello"}),
                                      QStringLiteral("demoaccess;demoverify"));
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.out, QByteArray("Hello\n"));
    const QString err = QString::fromUtf8(run.err);
    EXPECT_TRUE(err.contains(QStringLiteral("linkor.wire: "))) << run.err.constData();
    EXPECT_TRUE(err.contains(QStringLiteral("-> \"TCPConnect\"")));
    EXPECT_TRUE(err.contains(QStringLiteral("-> \"KMV AV CODE\" version \"0\", 1 parameters")));
    EXPECT_TRUE(err.contains(QStringLiteral("<- \"ZQR EXAMPLE ECHO STRING\" in ")));
    EXPECT_TRUE(err.contains(QStringLiteral("line 0: \"Hello\"")));
    EXPECT_TRUE(err.contains(QStringLiteral("-> \"#BYE#\"")));
    // The code pair as it went out, enciphered, is not in the trace.
    const QString sentCodes = server.RequestFor(AvCode).params.value(0).value;
    ASSERT_FALSE(sentCodes.isEmpty());
    EXPECT_FALSE(err.contains(sentCodes));
    EXPECT_TRUE(err.contains(
        QStringLiteral("[0] literal %1 bytes <redacted %1 bytes>").arg(sentCodes.size())))
        << run.err.constData();
}

}  // namespace
