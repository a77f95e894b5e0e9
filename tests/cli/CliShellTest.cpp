// linkor shell: one call per line, line editing and history on a terminal,
// keep-alive pulses while it waits, JSON per call.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/cli/LinkorRun.h"

using namespace ServerProcedure;

namespace {

// Drives linkor shell through piped input, through a terminal with typed keys, and through a bare
// QProcess where the test must act while the shell is still running. The scripted Conversation
// supplies one exchange for each call expected to reach the server, so lines that the shell
// handles itself have none. Terminal tests pair an awaited piece of output with the keys to type
// next, which keeps typing in step with the shell. Those tests point XDG_STATE_HOME at a temporary
// directory, so the history they use is their own.
const QString Echo = ExampleEchoString;

TEST_F(LinkorCommand, JsonGivesOneObjectPerCall) {
    // Three exchanges serve four input lines, because the line with the open quote fails before
    // anything is sent.
    Conversation server(SilentSignOn() + std::vector<Exchange>{{Echo, {"Hello", "two"}},
                                                               {Echo, {""}, "Not allowed."},
                                                               {Echo, {}}});
    const QByteArray input =
        "\"ZQR EXAMPLE ECHO STRING\" Hello\n"
        "\"ZQR EXAMPLE ECHO STRING\" x\n"
        "\"ZQR EXAMPLE ECHO STRING\" 'open\n"
        "\"ZQR EXAMPLE ECHO STRING\" y\n";
    const Outcome run = Linkor::Start(QStringList{"shell", "--json"} + At(server),
                                      QStringLiteral("a;b"), {}, input);
    // The last call succeeds, yet the code is 5: an earlier failure is not forgotten.
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
    const QList<QByteArray> lines = run.out.split('\n');
    // Four objects, each on one line, and the empty piece that split leaves after the final
    // newline.
    ASSERT_EQ(lines.size(), 5) << run.out.constData();
    EXPECT_TRUE(lines.last().isEmpty());
    QList<QJsonObject> calls;
    for (qsizetype i = 0; i < 4; ++i) {
        QJsonParseError error{};
        calls.append(QJsonDocument::fromJson(lines.at(i), &error).object());
        EXPECT_EQ(error.error, QJsonParseError::NoError) << lines.at(i).constData();
    }
    for (const qsizetype i : {0, 1, 3}) {
        EXPECT_EQ(calls[i].value("procedure").toString(), Echo) << lines.at(i).constData();
    }
    // A missing key would give an undefined value, for which isNull is false, so the key has to be
    // present and hold null.
    EXPECT_TRUE(calls[2].value("procedure").isNull()) << "a line that cannot be split names none";
    EXPECT_TRUE(calls[0].value("ok").toBool());
    EXPECT_EQ(calls[0].value("lines").toArray(), QJsonArray({"Hello", "two"}));
    EXPECT_FALSE(calls[1].value("ok").toBool());
    EXPECT_EQ(calls[1].value("error").toString(), QStringLiteral("Not allowed."));
    EXPECT_TRUE(calls[1].contains("code"));
    EXPECT_FALSE(calls[2].value("ok").toBool());
    EXPECT_EQ(calls[2].value("error").toString(), QStringLiteral("A single quote is not closed."));
    // The line failed in the shell itself, so there is no server error code to give; the refused
    // call above does carry one.
    EXPECT_TRUE(calls[2].value("code").isNull());
    EXPECT_TRUE(calls[3].value("ok").toBool());
    EXPECT_EQ(calls[3].value("lines").toArray(), QJsonArray());
}

TEST_F(LinkorCommand, AnUnquotedProcedureNameWithBlanksGetsAHint) {
    // Unquoted, the first line splits at its blanks, so the server is asked for a procedure named
    // ZQR.
    Conversation server(SilentSignOn() +
                        std::vector<Exchange>{{"ZQR", {""}, "Remote procedure not found."},
                                              {Echo, {""}, "Not allowed."}});
    const Outcome run = Linkor::Start(QStringList{"shell"} + At(server), QStringLiteral("a;b"), {},
                                      "ZQR EXAMPLE ECHO STRING Hello\n"
                                      "\"ZQR EXAMPLE ECHO STRING\" NOT A HINT\n");
    EXPECT_EQ(run.exitCode, 5);
    // The whole of standard error is compared. The second line fails too, but its name was quoted
    // and the refusal is a different one, so no hint may follow it.
    EXPECT_EQ(run.err, QByteArray("linkor: Remote procedure not found.\n"
                                  "hint: procedure names with blanks must be quoted, as in: "
                                  "\"ZQR EXAMPLE ECHO STRING\" Hello\n"
                                  "linkor: Not allowed.\n"));
}

TEST_F(LinkorCommand, ShellOnATerminalEditsLinesAndKeepsAHistoryWithoutCodes) {
    QTemporaryDir state;
    // Both shells below share the state directory, which is how the second finds the history of
    // the first. TERM is fixed so that the arrow keys do not depend on the tester's own terminal.
    const auto typedShell = [&state](Conversation& server, std::vector<Reply> replies) {
        RunAs how;
        how.arguments = QStringList{"shell"} + At(server);
        how.codes = QStringLiteral("secretacc;secretver");
        how.terminal = RunAs::Terminal::Whole;
        how.replies = std::move(replies);
        how.environment = {{"TERM", "xterm"}, {"XDG_STATE_HOME", state.path()}};
        return Linkor::Start(how);
    };
    const QByteArray prompt = "linkor> ";
    const QByteArray up = "\x1b[A";
    // Five rub-outs, one for each letter of "first".
    const QByteArray rubOut = "\x7f\x7f\x7f\x7f\x7f";
    {
        Conversation server(SilentSignOn() + std::vector<Exchange>{{Echo, {"1"}},
                                                                   {Echo, {"2"}},
                                                                   {Echo, {"3"}},
                                                                   {AvCode, {"0"}},
                                                                   {Echo, {"5"}},
                                                                   {Echo, {"6"}}});
        // The second reply recalls the first line, rubs out "first" and types "again". The history
        // is then first, again, so two steps up in the third reply give "first" once more. The
        // next three lines are called but must stay out of the history: a sign-on call with codes,
        // a line containing the verify code in use, and a line that starts with a blank.
        const Outcome run = typedShell(server, {{prompt, "\"ZQR EXAMPLE ECHO STRING\" first"},
                                                {prompt, up + rubOut + "again"},
                                                {prompt, up + up},
                                                {prompt, "\"KMV AV CODE\" 'x;y'"},
                                                {prompt, "\"ZQR EXAMPLE ECHO STRING\" secretver"},
                                                {prompt, " \"ZQR EXAMPLE ECHO STRING\" hidden"},
                                                {prompt, "help"},
                                                {prompt, "quit"}});
        EXPECT_EQ(run.exitCode, 0) << run.terminal.constData();
        // Editing a line takes the terminal out of its normal mode, and the shell has to put that
        // back when it ends.
        EXPECT_TRUE(run.terminalEchoes);
        EXPECT_EQ(server.RequestFor(Echo, 0).params.value(0).value, QStringLiteral("first"));
        EXPECT_EQ(server.RequestFor(Echo, 1).params.value(0).value, QStringLiteral("again"));
        EXPECT_EQ(server.RequestFor(Echo, 2).params.value(0).value, QStringLiteral("first"))
            << "two lines up";
        EXPECT_TRUE(run.terminal.contains("quit, exit")) << run.terminal.constData();
        EXPECT_EQ(server.Trace().last(), SessionCommand::Bye);
    }
    QFile history(state.filePath("linkor/history"));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    // Calls can carry private data, so neither the group nor others may read the file.
    EXPECT_EQ(history.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(history.readAll(), QByteArray("\"ZQR EXAMPLE ECHO STRING\" first\n"
                                            "\"ZQR EXAMPLE ECHO STRING\" again\n"
                                            "\"ZQR EXAMPLE ECHO STRING\" first\n"));
    {
        // The next shell starts with that history.
        Conversation server(SilentSignOn() + std::vector<Exchange>{{Echo, {"1"}}});
        // The saved lines end in first, again, first. Two steps up from the empty prompt therefore
        // reach "again"; a history that was not loaded would offer nothing to recall.
        const Outcome run = typedShell(server, {{prompt, up + up}, {prompt, "exit"}});
        EXPECT_EQ(run.exitCode, 0) << run.terminal.constData();
        EXPECT_EQ(server.RequestFor(Echo).params.value(0).value, QStringLiteral("again"));
    }
}

TEST_F(LinkorCommand, CtrlCAtTheShellPromptEndsItWith130) {
    // The script ends with the sign-on, since the half-typed line must not be sent.
    Conversation server(SilentSignOn());
    QTemporaryDir state;
    RunAs how;
    how.arguments = QStringList{"shell"} + At(server);
    how.codes = QStringLiteral("a;b");
    how.terminal = RunAs::Terminal::Whole;
    how.replies = {{"linkor> ", "\"ZQR EXAMPLE\x03"}};
    how.environment = {{"TERM", "xterm"}, {"XDG_STATE_HOME", state.path()}};
    const Outcome run = Linkor::Start(how);
    // 130 is the usual shell code for an end by Ctrl-C: 128 plus 2, the number of SIGINT.
    EXPECT_EQ(run.exitCode, 130) << run.terminal.constData();
    EXPECT_TRUE(run.terminalEchoes);
}

// Ctrl-C while a call waits on a server that stopped answering cancels that
// call alone: the prompt comes back, the next line connects again (the
// connection was given up with the reply on its way), and Ctrl-C at the
// prompt then leaves. linkor call, stopped so, ends with 130.
TEST_F(LinkorCommand, CtrlCDuringACallCancelsItAndAtThePromptLeaves) {
    // The first connection answers the sign-on and then stalls at the first echo call. The second
    // has a complete sign-on of its own, because the shell has to connect anew.
    Conversation server = Conversation::OverConnections(
        {{SilentSignOn(), Conversation::Ending::Stall},
         {SilentSignOn() + std::vector<Exchange>{{Echo, {"after"}}}}});
    QTemporaryDir state;
    RunAs how;
    how.arguments = QStringList{"shell"} + At(server);
    how.codes = QStringLiteral("a;b");
    how.terminal = RunAs::Terminal::Whole;
    // Each key waits for the output that proves the state it is meant for. The first Ctrl-C
    // follows the waiting notice, so it hits a running call; the second follows "after", the reply
    // to the repeated call, so it ends the shell.
    how.replies = {{"linkor> ", "\"ZQR EXAMPLE ECHO STRING\" first"},
                   {"(Ctrl-C to stop)", "\x03"},
                   {"cancelled", "\"ZQR EXAMPLE ECHO STRING\" again"},
                   {"after", "\x03"}};
    how.environment = {{"TERM", "xterm"}, {"XDG_STATE_HOME", state.path()}};
    const Outcome run = Linkor::Start(how);
    EXPECT_EQ(run.exitCode, 130) << run.terminal.constData();
    EXPECT_TRUE(run.terminalEchoes);
    // The cancelled request had already reached the server, so it counts as number 0 and the call
    // on the second connection as number 1.
    EXPECT_EQ(server.RequestFor(Echo, 0).params.value(0).value, QStringLiteral("first"));
    EXPECT_EQ(server.RequestFor(Echo, 1).params.value(0).value, QStringLiteral("again"))
        << run.terminal.constData();

    Conversation silent(SilentSignOn(), Conversation::Ending::Stall);
    RunAs call;
    call.arguments = QStringList{"call"} + At(silent, {Echo, "x"});
    call.codes = QStringLiteral("a;b");
    call.terminal = RunAs::Terminal::Whole;
    call.replies = {{"(Ctrl-C to stop)", "\x03"}};
    const Outcome stopped = Linkor::Start(call);
    EXPECT_EQ(stopped.exitCode, 130) << stopped.terminal.constData();
    EXPECT_TRUE(stopped.terminalEchoes);
}

TEST_F(LinkorCommand, ShellMakesOneCallPerLine) {
    Conversation server(SilentSignOn() + std::vector<Exchange>{{Echo, {"Hello"}},
                                                               {Echo, {"two words"}},
                                                               {Echo, {"last"}}});
    // Six lines make three calls: the comment, the blank line and the unterminated quote send
    // nothing. The last line has no newline and still has to run.
    const QByteArray input =
        "\"ZQR EXAMPLE ECHO STRING\" Hello\n"
        "# a comment\n"
        "\n"
        "\"ZQR EXAMPLE ECHO STRING\" 'two words'\n"
        "\"unterminated\n"
        "\"ZQR EXAMPLE ECHO STRING\" literal:last";
    const Outcome run =
        Linkor::Start(QStringList{"shell"} + At(server), QStringLiteral("a;b"), {}, input);
    // The unclosed quote sets the code, even though the line after it succeeds.
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(run.out, QByteArray("Hello\ntwo words\nlast\n"));
    EXPECT_TRUE(run.err.contains("A double quote is not closed.")) << run.err.constData();
    EXPECT_EQ(server.RequestFor(Echo, 1).params.value(0).value, QStringLiteral("two words"));
    EXPECT_EQ(server.Trace().last(), SessionCommand::Bye);
}

TEST_F(LinkorCommand, ShellSendsKeepAlivePulsesWhileItWaitsForInput) {
    // 15 units of 450 ms: the shortest interval a server can ask for.
    Conversation server(SilentSignOn(QStringLiteral("15")) + std::vector<Exchange>{{ImHere, {}}});
    // The process is started directly because the test has to watch the server while standard
    // input stays open.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LINKOR_ACCESS_VERIFY"), QStringLiteral("a;b"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LINKOR_CLI_PATH), QStringList{"shell"} + At(server));
    ASSERT_TRUE(process.waitForStarted(10000));

    // The handshake, the six calls of the sign-on, then the pulse, with
    // standard input still open and nothing typed.
    const int untilPulse = 1 + static_cast<int>(SilentSignOn().size()) + 1;
    // With the six sign-on calls the count is 1 + 6 + 1 = 8. One interval is 15 times 450 ms, or
    // 6.75 s, so 20 s leaves room for a slow start.
    const bool pulsed = server.Server().WaitForRequests(untilPulse, 20000);
    // End of input is what lets the shell finish. It is closed before the results are checked, so
    // the process ends even if no pulse came.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(10000);
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    ASSERT_TRUE(pulsed) << process.readAllStandardError().constData();
    EXPECT_TRUE(finished);
    // The trace holds calls without the handshake: the sign-on takes places 0 to 5, and the pulse
    // is next.
    EXPECT_EQ(server.Trace().value(6), ImHere);
    EXPECT_EQ(server.RequestFor(ImHere).version, KeepAliveVersion);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(server.Trace().last(), SessionCommand::Bye);
}

TEST_F(LinkorCommand, TabCompletesTheBuiltInsAndTheProceduresUsedBefore) {
    QTemporaryDir state;
    // Opening a file for writing does not create its directory.
    ASSERT_TRUE(QDir(state.path()).mkpath("linkor"));
    {
        // The block closes the file, so its lines are written out before the shell reads them.
        QFile history(state.filePath("linkor/history"));
        ASSERT_TRUE(history.open(QIODevice::WriteOnly));
        history.write("\"ZQR EXAMPLE ECHO STRING\" first\nPLAINPROC x\n");
    }
    Conversation server(SilentSignOn() +
                        std::vector<Exchange>{{Echo, {"1"}}, {Echo, {"2"}}, {"PLAINPROC", {"3"}}});
    RunAs how;
    how.arguments = QStringList{"shell"} + At(server);
    how.codes = QStringLiteral("a;b");
    how.terminal = RunAs::Terminal::Whole;
    how.environment = {{"TERM", "xterm"}, {"XDG_STATE_HOME", state.path()}};
    const QByteArray prompt = "linkor> ";
    // The completed name has to be usable as it stands. From ZQR EX the shell must supply both
    // quotes and a blank, or "unquoted" would not arrive as the first parameter. In the second
    // reply the opening quote is already typed and must not be doubled.
    how.replies = {{prompt, "ZQR EX\tunquoted"},
                   {prompt, "\"ZQR\tquoted"},
                   {prompt, "PLA\tthird"},
                   {prompt, "qu\t"}};
    const Outcome run = Linkor::Start(how);
    EXPECT_EQ(run.exitCode, 0) << run.terminal.constData();
    EXPECT_EQ(server.RequestFor(Echo, 0).params.value(0).value, QStringLiteral("unquoted"))
        << run.terminal.constData();
    EXPECT_EQ(server.RequestFor(Echo, 1).params.value(0).value, QStringLiteral("quoted"));
    EXPECT_EQ(server.RequestFor("PLAINPROC").params.value(0).value, QStringLiteral("third"));
    EXPECT_EQ(server.Trace().last(), SessionCommand::Bye) << "qu<Tab> is quit";
}

}  // namespace
