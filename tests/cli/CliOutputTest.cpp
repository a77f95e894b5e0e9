// What the command writes: server text escaped on a terminal, the wire trace
// without the codes, and its texts in the user's language.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "tests/cli/LinkorRun.h"

using namespace ServerProcedure;

namespace {

// Runs the linkor command against a scripted server and compares what comes out: exit code,
// standard output, standard error and, where a terminal is attached, what that terminal received.
// A Conversation holds the server's replies in order and has to exist before the command's
// arguments are built from it. Linkor::Start then returns an Outcome, and the server object can
// still be asked afterwards what it was sent.
const QString Echo = ExampleEchoString;

TEST_F(LinkorCommand, ServerTextReachesATerminalEscapedAndAPipeUnchanged) {
    // The literal is split after \x7f because a hex escape takes in all hex digits that follow, so
    // \x7f2 would be read as one character.
    const QString hostile = QStringLiteral(
        "\x1b]0;owned\x07red\x1b[31m\ttab\x7f"
        "2J");
    // Both runs below need a server that starts its script afresh, so each builds its own. The
    // single call of the second run never reaches the refused exchange.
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
        // The refused second line decides the exit code, although the first line succeeded.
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
        // ESC, BEL and DEL each become four visible characters, as in \x1b, while the tab passes
        // through as it is.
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
    // An empty string is contained in any text, so without this stop the next check would fail for
    // a misleading reason.
    ASSERT_FALSE(sentCodes.isEmpty());
    EXPECT_FALSE(err.contains(sentCodes));
    // Both %1 take the same number: a value of 24 characters has to appear as "literal 24 bytes
    // <redacted 24 bytes>".
    EXPECT_TRUE(err.contains(
        QStringLiteral("[0] literal %1 bytes <redacted %1 bytes>").arg(sentCodes.size())))
        << run.err.constData();
}

// The translation for the user's language, where a deployment put it, is
// read at the start; without one, or in another language, the texts are the
// English sources.
TEST_F(LinkorCommand, TextsComeInTheUsersLanguageWhenADeploymentTranslatedThem) {
    QTemporaryDir deployed, empty;
    ASSERT_TRUE(deployed.isValid() && empty.isValid());
    // The one file is named for the language alone, so de_AT has to find it as well as de_DE.
    ASSERT_TRUE(QFile::copy(QStringLiteral(LINKOR_CLI_TEST_TRANSLATION),
                            deployed.filePath(QStringLiteral("linkor_de.qm"))));
    const QByteArray german = "linkor: Nennen Sie einen Befehl: call oder shell";
    const QByteArray english = "linkor: Name a command: call or shell";
    const struct {
        const char* locale;
        bool translationDeployed;
        QByteArray error;
    } cases[] = {
        {"de_DE.UTF-8", true, german},  {"de_AT.UTF-8", true, german},   {"C", true, english},
        {"fr_FR.UTF-8", true, english}, {"de_DE.UTF-8", false, english},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        RunAs how;
        // LANGUAGE is set beside LC_ALL because one inherited from the tester's environment could
        // name another language.
        how.environment = {{QStringLiteral("LC_ALL"), QString::fromLatin1(c.locale)},
                           {QStringLiteral("LANGUAGE"), QString()},
                           {QStringLiteral("LINKOR_TRANSLATIONS_DIR"),
                            c.translationDeployed ? deployed.path() : empty.path()}};
        // Without arguments the command stops at its usage error, so no server is needed here.
        const Outcome run = Linkor::Start(how);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.startsWith(c.error)) << run.err.constData();
    }
    // A prompt at the terminal too; an empty access code cancels the sign-on.
    Conversation server(
        {{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0"}}, {IntroMsg, {"Welcome"}}});
    RunAs how;
    how.arguments = QStringList{"call"} + At(server, {Echo, "x"});
    how.terminal = RunAs::Terminal::Controlling;
    // No codes are passed in, so the command has to prompt. The reply waits for the German text
    // and would not be typed at an English prompt.
    how.replies = {{"Zugangscode: ", ""}};
    how.environment = {{QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8")},
                       {QStringLiteral("LANGUAGE"), QString()},
                       {QStringLiteral("LINKOR_TRANSLATIONS_DIR"), deployed.path()}};
    const Outcome run = Linkor::Start(how);
    EXPECT_EQ(run.exitCode, 4) << run.err.constData();
    EXPECT_TRUE(run.terminal.contains("Zugangscode: ")) << run.terminal.constData();
}

}  // namespace
