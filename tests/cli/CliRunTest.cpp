// The linkor command as a user runs it: codes from the environment, the
// terminal sign-on on a pseudo-terminal, call and shell, exit codes.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "DemoServerProcess.h"
#include "linkor/cli/ShellWords.h"
#include "linkor/wire/ServerProcedures.h"
#include "tests/signon/Conversation.h"
#include "tests/support/RegistrySandbox.h"

using namespace ServerProcedure;

namespace {

const QString Echo = ExampleEchoString;

// What the terminal user types when a prompt appears.
struct Reply {
    // Searched for only behind the prompt answered before it, so the same prompt text can be
    // listed several times in a row.
    QByteArray prompt;
    // Sent with a line feed added: an empty text is a bare Enter.
    QByteArray typed;
};

struct Outcome {
    // Stays -1 when linkor did not start, and is -1 when a signal ended it. A test that expects -1
    // therefore expects an end by signal.
    int exitCode = -1;
    // Empty under RunAs::Terminal::Whole, as is err: both streams are the terminal then, and the
    // text is found in terminal.
    QByteArray out;
    QByteArray err;
    QByteArray terminal;          // everything the program wrote to its terminal
    bool terminalEchoes = false;  // the terminal's echo setting once it ended
};

// How linkor is run: its terminal, when it has one, is a pseudo-terminal the
// test reads and types at.
struct RunAs {
    enum class Terminal {
        None,         // no controlling terminal; standard streams are pipes
        Controlling,  // a controlling terminal; standard streams stay pipes
        Whole,        // standard input, output and error are the terminal too
    };
    QStringList arguments;
    // Null and empty differ: an empty but non-null string sets the variable to an empty value.
    QString codes;  // null: LINKOR_ACCESS_VERIFY unset
    // Answered strictly in this order; a prompt that never appears holds back the replies after
    // it.
    std::vector<Reply> replies;
    // Written to the standard input pipe, which is then closed, so linkor reads it up to an end of
    // file. Under Terminal::Whole linkor reads the terminal instead.
    QByteArray input;
    Terminal terminal = Terminal::None;
    // Applied after codes, so an entry here wins over it.
    std::vector<std::pair<QString, QString>> environment;  // an empty value unsets
};

class Linkor {
  public:
    // Runs linkor in a session of its own: without a terminal, or with a
    // pseudo-terminal as its controlling terminal when replies are given.
    static Outcome Start(const QStringList& arguments, const QString& codes,
                         const std::vector<Reply>& replies = {}, const QByteArray& input = {},
                         bool withTerminal = false) {
        // withTerminal alone decides about the terminal; replies given without it are never typed.
        return Start(RunAs{arguments,
                           codes,
                           replies,
                           input,
                           withTerminal ? RunAs::Terminal::Controlling : RunAs::Terminal::None,
                           {}});
    }

    // Prepares the terminal and the environment, starts linkor, then reads and answers the
    // terminal until the program ends or 30 seconds have passed. What goes wrong in the run itself
    // is reported through ADD_FAILURE and still returns an Outcome with exit code -1, so the
    // calling test carries on with its own checks.
    static Outcome Start(const RunAs& how) {
        const bool withTerminal = how.terminal != RunAs::Terminal::None;
        const bool whole = how.terminal == RunAs::Terminal::Whole;
        const std::vector<Reply>& replies = how.replies;
        // Both stay -1 without a terminal, which the code below uses as the sign to skip the
        // terminal steps.
        int master = -1;
        int slave = -1;
        char name[256] = {};
        if (withTerminal && openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return {};
        }
        const QByteArray slaveName(name);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Values from the shell that runs the tests must not leak in: a LINKOR_SERVER set there
        // would defeat the test of the default host.
        environment.remove(QStringLiteral("LINKOR_ACCESS_VERIFY"));
        environment.remove(QStringLiteral("LINKOR_SERVER"));
        environment.remove(QStringLiteral("LINKOR_PORT"));
        if (!how.codes.isNull()) {
            environment.insert(QStringLiteral("LINKOR_ACCESS_VERIFY"), how.codes);
        }
        for (const auto& [variable, value] : how.environment) {
            if (value.isEmpty()) {
                environment.remove(variable);
            } else {
                environment.insert(variable, value);
            }
        }
        process.setProcessEnvironment(environment);
        // Runs in the child between fork and exec, after QProcess has set up its pipes, so the
        // dup2 calls replace those pipes. The slave's name is captured by value, ready before the
        // fork, because little beyond plain system calls is allowed at this point.
        process.setChildProcessModifier([withTerminal, whole, slaveName] {
            // Must come before the open: a session leader without a terminal gets the first
            // terminal it opens as its controlling one. Without a pseudo-terminal it cuts linkor
            // off from the terminal of whoever runs the tests, so it cannot prompt there.
            setsid();
            if (withTerminal) {
                const int fd = ::open(slaveName.constData(), O_RDWR);
                if (whole) {
                    for (int standard = 0; standard < 3; ++standard) {
                        ::dup2(fd, standard);
                    }
                }
                // A descriptor of 0 to 2 is itself a standard stream and has to stay open. A
                // higher one is no longer needed, since the session keeps its controlling
                // terminal.
                if (fd > 2) {
                    ::close(fd);
                }
            }
        });
        const QStringList& arguments = how.arguments;
        const QByteArray& input = how.input;
        process.start(QStringLiteral(LINKOR_CLI_PATH), arguments);
        if (!process.waitForStarted(10000)) {
            ADD_FAILURE() << "linkor did not start";
            return {};
        }
        // The parent's copy goes once the child runs; otherwise the terminal would still count as
        // open after linkor has ended.
        if (slave >= 0) {
            ::close(slave);
        }
        process.write(input);
        // Qt closes the channel only after the bytes written above have gone out.
        process.closeWriteChannel();

        Outcome run;
        size_t next = 0;
        QDeadlineTimer deadline(30000);
        // Each failed wait of 20 ms leads to one look at the terminal. Reading it along the way
        // also keeps a talkative program from blocking on a full terminal buffer.
        while (!process.waitForFinished(20) && !deadline.hasExpired()) {
            ReadTerminal(master, run.terminal, next, replies);
        }
        // Picks up what was written between the last look and the end of the program.
        ReadTerminal(master, run.terminal, next, replies);
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
            ADD_FAILURE() << "linkor did not finish; terminal: " << run.terminal.constData();
        }
        if (master >= 0) {
            termios settings{};
            // The master end reports the settings of the pair, so this is the echo state linkor
            // left behind. It is read after the program has ended and before the master is closed.
            run.terminalEchoes =
                tcgetattr(master, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
            ::close(master);
        }
        // A process ended by a signal has no exit code of its own, so it is mapped to -1.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

  private:
    // Reads whatever the terminal holds right now into seen, then types at most one reply. next
    // counts the replies already typed and belongs to the calling run.
    static void ReadTerminal(int master, QByteArray& seen, size_t& next,
                             const std::vector<Reply>& replies) {
        if (master < 0) {
            return;
        }
        pollfd p{master, POLLIN, 0};
        // A timeout of 0 makes this a mere question, so the read below never waits for output.
        while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof(buffer));
            if (n <= 0) {
                return;
            }
            seen.append(buffer, n);
        }
        // Where the search for the next prompt starts. It outlives a call, and next being 0 marks
        // a run in which nothing was answered yet, so a position from an earlier run is dropped.
        static qsizetype answeredUpTo = 0;
        if (next == 0) {
            answeredUpTo = 0;
        }
        if (next < replies.size()) {
            const qsizetype at = seen.indexOf(replies[next].prompt, answeredUpTo);
            if (at >= 0) {
                // If "Access Code: " is found at 0, the search goes on at 13. A second "Access
                // Code: " is then answered only when the program really asks again.
                answeredUpTo = at + replies[next].prompt.size();
                const QByteArray typed = replies[next].typed + '\n';
                (void)!::write(master, typed.constData(), static_cast<size_t>(typed.size()));
                ++next;
            }
        }
    }
};

// The options come first and more follows them, so QStringList{"call"} + At(server, {Echo, "Hi"})
// gives call, the server and port options, then the procedure and its parameter.
QStringList At(const Conversation& server, const QStringList& more = {}) {
    return QStringList{"--server", "127.0.0.1", "--port", QString::number(server.Port())} + more;
}

class LinkorCommand : public testing::Test {
  protected:
    // gtest builds a new fixture object for each test, so no test sees the sandbox of another.
    RegistrySandbox registry;
};

TEST_F(LinkorCommand, CallWithCodesFromTheEnvironmentPrintsTheResultLines) {
    // The exchanges are listed in the order linkor is to make its calls: the sign-on first, then
    // the context, then the echo.
    Conversation server(SilentSignOn() + std::vector<Exchange>{{CreateContext, {"1"}},
                                                               {Echo, {"Hello", "second line"}}});
    const Outcome run = Linkor::Start(
        QStringList{"call"} + At(server, {"--context", ExampleContext, Echo, "Hello"}),
        QStringLiteral("demoaccess;demoverify"));
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.out, QByteArray("Hello\nsecond line\n"));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
    // The session has to end with the sign-off command, not merely with a dropped connection.
    EXPECT_EQ(server.Trace().last(), SessionCommand::Bye);
    EXPECT_EQ(server.RequestFor(Echo).params.value(0).value, QStringLiteral("Hello"));
    for (const QByteArray& secret : {QByteArray("demoaccess"), QByteArray("demoverify")}) {
        EXPECT_FALSE(run.out.contains(secret));
        EXPECT_FALSE(run.err.contains(secret));
    }
}

TEST_F(LinkorCommand, TerminalSignOnTakesCodesWithoutEchoAndOffersTheDivisions) {
    // The first AvCode answer refuses the pair with a message and the second accepts it, so both
    // codes are asked for twice. The division list marks ANNEX with a final 1, which the terminal
    // shows as the starred default.
    Conversation server({{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0"}},
                         {IntroMsg, {"Welcome to the demo server"}},
                         {AvCode, {"0", "0", "0", "Not a valid ACCESS CODE/VERIFY CODE pair."}},
                         {AvCode, {"42", "0", "0", ""}},
                         {GetUserInfo, UserDetails()},
                         {GetLinkorInfo, {"0"}},
                         {DivisionGet, {"2", "1^MAIN^500^0", "2^ANNEX^612^1"}},
                         {DivisionSet, {"1"}},
                         {CreateContext, {"1"}},
                         {Echo, {"Hi"}}});
    // The null codes leave the environment variable unset, so linkor has to ask at its controlling
    // terminal, while the result still goes to the standard output pipe.
    const Outcome run = Linkor::Start(QStringList{"call"} + At(server, {Echo, "Hi"}), QString(),
                                      {{"Access Code: ", "wrongacc"},
                                       {"Verify Code: ", "wrongver"},
                                       {"Access Code: ", "secretacc"},
                                       {"Verify Code: ", "secretver"},
                                       {"Division [", "1"}},
                                      {}, true);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData() << run.terminal.constData();
    EXPECT_EQ(run.out, QByteArray("Hi\n"));
    EXPECT_TRUE(run.terminal.contains("Welcome to the demo server"));
    EXPECT_TRUE(run.terminal.contains("Server: SRV   Volume: VOL   UCI: UCI   Port: "));
    EXPECT_TRUE(run.terminal.contains("Error: Not a valid ACCESS CODE/VERIFY CODE pair."));
    EXPECT_TRUE(run.terminal.contains("1) (500) MAIN"));
    EXPECT_TRUE(run.terminal.contains("* 2) (612) ANNEX"));
    // A terminal that echoes would have repeated the typed codes into this text.
    for (const char* secret : {"wrongacc", "wrongver", "secretacc", "secretver"}) {
        EXPECT_FALSE(run.terminal.contains(secret)) << secret;
    }
    // The typed 1 is a place in the list, not a station: it picks 1^MAIN^500^0, and 500 is what
    // goes to the server.
    EXPECT_EQ(server.RequestFor(DivisionSet).params.value(0).value, QStringLiteral("500"));
}

TEST_F(LinkorCommand, InterruptAtAHiddenPromptLeavesTheTerminalEchoing) {
    Conversation server({{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0"}},
                         {IntroMsg, {"Welcome to the demo server"}}});
    // The interrupt character, as Ctrl-C types it.
    const Outcome run = Linkor::Start(QStringList{"call"} + At(server, {Echo, "Hi"}), QString(),
                                      {{"Access Code: ", "\x03"}}, {}, true);
    // Start gives -1 for an end by signal. This differs from the interrupted wait and the
    // interrupted shell prompt further down, which exit normally with 130.
    EXPECT_EQ(run.exitCode, -1) << "linkor was to end by the interrupt";
    // Echo is off while the code is typed, so it has to be switched back on before the signal ends
    // the program.
    EXPECT_TRUE(run.terminalEchoes);
}

// The codes told apart here are 2 for a wrong command line, 3 for a failed connection, 4 for a
// sign-on that did not happen and 5 for a call the server refused.
TEST_F(LinkorCommand, FailuresHaveTheirOwnExitCodesAndMessages) {
    {
        const Outcome run = Linkor::Start({"call", "--port", "none", "X"}, QStringLiteral("a;b"));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains("--port takes a whole number"));
    }
    {
        // Neither codes nor a terminal to ask at: linkor has to give up before it sends the server
        // anything.
        Conversation server({});
        const Outcome run = Linkor::Start(QStringList{"call"} + At(server, {Echo}), QString());
        EXPECT_EQ(run.exitCode, 4);
        EXPECT_TRUE(run.err.contains("LINKOR_ACCESS_VERIFY"));
        EXPECT_TRUE(server.Requests().isEmpty());
    }
    int closedPort = 0;
    {
        // The server lives only in this block. Its port is free again afterwards, so the runs
        // below meet a refused connection.
        Conversation closed({});
        closedPort = closed.Port();
    }
    {
        const Outcome run = Linkor::Start(
            {"call", "--server", "127.0.0.1", "--port", QString::number(closedPort), Echo},
            QStringLiteral("a;b"));
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_TRUE(run.err.startsWith(
            "linkor: cannot connect to 127.0.0.1:" + QByteArray::number(closedPort) + ": "))
            << run.err.constData();
        EXPECT_TRUE(run.err.contains("WSAECONNREFUSED")) << run.err.constData();
        // The hint about the default host belongs only to a run that named no server, as the next
        // block does.
        EXPECT_FALSE(run.err.contains("No server was named")) << run.err.constData();
    }
    {
        // No --server, no LINKOR_SERVER, no machine setting: the default host.
        const Outcome run = Linkor::Start({"call", "--port", QString::number(closedPort), Echo},
                                          QStringLiteral("a;b"));
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_TRUE(run.err.startsWith("linkor: cannot connect to LINKORSERVER:"))
            << run.err.constData();
        EXPECT_TRUE(
            run.err.contains("No server was named, so linkor tried the default host "
                             "\"LINKORSERVER\". Name one with --server HOST"))
            << run.err.constData();
    }
    {
        Conversation server(
            {{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0"}}, {IntroMsg, {"Welcome"}}});
        // The empty reply is a bare Enter at the access code, which counts as cancelling. It
        // shares exit code 4 with missing codes.
        const Outcome run = Linkor::Start(QStringList{"call"} + At(server, {Echo}), QString(),
                                          {{"Access Code: ", ""}}, {}, true);
        EXPECT_EQ(run.exitCode, 4);
        EXPECT_EQ(run.err, "linkor: the sign-on to 127.0.0.1:" + QByteArray::number(server.Port()) +
                               " was cancelled.\n");
    }
    {
        Conversation server(SilentSignOn() + std::vector<Exchange>{{Echo, {""}, "Not allowed."}});
        const Outcome run =
            Linkor::Start(QStringList{"call"} + At(server, {Echo, "x"}), QStringLiteral("a;b"));
        EXPECT_EQ(run.exitCode, 5);
        EXPECT_EQ(run.err, QByteArray("linkor: Not allowed.\n"));
    }
}

TEST_F(LinkorCommand, ServerTextReachesATerminalEscapedAndAPipeUnchanged) {
    // The literal is split after \x7f because a hexadecimal escape takes in every hex digit that
    // follows, and the 2 of "2J" would become part of it.
    const QString hostile = QStringLiteral(
        "\x1b]0;owned\x07red\x1b[31m\ttab\x7f"
        "2J");
    // Each half of the test needs a server with an unused script. The refused second exchange is
    // reached only by the piped shell, which makes two calls.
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
        // One refused call is enough for exit code 5, although the call before it succeeded.
        EXPECT_EQ(piped.exitCode, 5);
        // Through a pipe the control characters arrive byte for byte, so another program gets the
        // server's real text.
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
        // Escape, bell and delete turn into visible \x1b, \x07 and \x7f, while the tab stays a
        // real tab.
        EXPECT_TRUE(shown.terminal.contains("\\x1b]0;owned\\x07red\\x1b[31m\ttab\\x7f2J"))
            << shown.terminal.constData();
        EXPECT_FALSE(shown.terminal.contains('\x1b')) << shown.terminal.constData();
        EXPECT_FALSE(shown.terminal.contains('\x07'));
    }
}

TEST_F(LinkorCommand, ASilentServerIsShownWaitingAndCtrlCEndsTheWait) {
    // The script ends with the sign-on, and under Stall the echo call gets no answer.
    Conversation server(SilentSignOn(), Conversation::Ending::Stall);
    RunAs how;
    how.arguments = QStringList{"call"} + At(server, {Echo, "x"});
    how.codes = QStringLiteral("a;b");
    how.terminal = RunAs::Terminal::Whole;
    const QByteArray notice =
        "waiting for 127.0.0.1:" + QByteArray::number(server.Port()) + " ... (Ctrl-C to stop)";
    // Ctrl-C is tied to the notice, so it is typed only once linkor has said that it is waiting.
    how.replies = {{notice, "\x03"}};
    QElapsedTimer clock;
    clock.start();
    const Outcome run = Linkor::Start(how);
    // 130 is the usual shell value for an interrupt, 128 + 2, where 2 is the number of SIGINT. It
    // arrives as a normal exit code, so linkor ended by itself.
    EXPECT_EQ(run.exitCode, 130) << run.terminal.constData();
    EXPECT_TRUE(run.terminal.contains(notice)) << run.terminal.constData();
    EXPECT_TRUE(run.terminalEchoes);
    EXPECT_LT(clock.elapsed(), 20000) << "the call's 30 s limit ran out instead";
}

TEST_F(LinkorCommand, JsonGivesOneObjectPerCall) {
    // Three exchanges for four input lines: the third line has an open quote and never reaches the
    // server, so the last exchange answers the fourth line.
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
    EXPECT_EQ(run.exitCode, 5);
    // With --json the failures are reported inside the objects, and standard error stays empty.
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
    const QList<QByteArray> lines = run.out.split('\n');
    // Four objects, each ended by a line feed, split into five parts with an empty last one. It is
    // an ASSERT because the loop below indexes the parts.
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
    // isNull holds only for a key that is there with the value null; a missing key would be
    // undefined and fail this check.
    EXPECT_TRUE(calls[2].value("procedure").isNull()) << "a line that cannot be split names none";
    EXPECT_TRUE(calls[0].value("ok").toBool());
    EXPECT_EQ(calls[0].value("lines").toArray(), QJsonArray({"Hello", "two"}));
    EXPECT_FALSE(calls[1].value("ok").toBool());
    EXPECT_EQ(calls[1].value("error").toString(), QStringLiteral("Not allowed."));
    EXPECT_TRUE(calls[1].contains("code"));
    EXPECT_FALSE(calls[2].value("ok").toBool());
    EXPECT_EQ(calls[2].value("error").toString(), QStringLiteral("A single quote is not closed."));
    EXPECT_TRUE(calls[2].value("code").isNull());
    EXPECT_TRUE(calls[3].value("ok").toBool());
    EXPECT_EQ(calls[3].value("lines").toArray(), QJsonArray());
}

TEST_F(LinkorCommand, AtDashTakesAParameterFromStandardInput) {
    Conversation server(SilentSignOn() + std::vector<Exchange>{{Echo, {"ok"}}});
    const Outcome run =
        Linkor::Start(QStringList{"call"} + At(server, {Echo, "literal:@-", "plain"}),
                      QStringLiteral("a;b"), {}, QByteArray("from a pipe\nsecond line\n"));
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    // The input is taken whole, including its inner and final line feeds, as one parameter.
    EXPECT_EQ(server.RequestFor(Echo).params.value(0).value,
              QStringLiteral("from a pipe\nsecond line\n"));
    EXPECT_EQ(server.RequestFor(Echo).params.value(1).value, QStringLiteral("plain"));

    Conversation twice(SilentSignOn());
    // Standard input can be read only once, so a second @- is refused as a wrong command line,
    // with exit code 2.
    const Outcome again = Linkor::Start(QStringList{"call"} + At(twice, {Echo, "@-", "@-"}),
                                        QStringLiteral("a;b"), {}, QByteArray("x"));
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_TRUE(again.err.contains("Only one parameter can be @-")) << again.err.constData();

    Conversation shell(SilentSignOn());
    // In the shell, standard input already supplies the calls. The line fails like any other bad
    // call, hence 5 and not 2.
    const Outcome inShell = Linkor::Start(QStringList{"shell"} + At(shell), QStringLiteral("a;b"),
                                          {}, QByteArray("\"ZQR EXAMPLE ECHO STRING\" @-\n"));
    EXPECT_EQ(inShell.exitCode, 5);
    EXPECT_TRUE(inShell.err.contains("which linkor shell reads its calls from"))
        << inShell.err.constData();
}

TEST_F(LinkorCommand, AnUnquotedProcedureNameWithBlanksGetsAHint) {
    // Unquoted, the first line splits at its blanks and calls a procedure named just "ZQR". The
    // second line is quoted properly and fails for another reason, so its capitalised parameters
    // must not bring up a hint.
    Conversation server(SilentSignOn() +
                        std::vector<Exchange>{{"ZQR", {""}, "Remote procedure not found."},
                                              {Echo, {""}, "Not allowed."}});
    const Outcome run = Linkor::Start(QStringList{"shell"} + At(server), QStringLiteral("a;b"), {},
                                      "ZQR EXAMPLE ECHO STRING Hello\n"
                                      "\"ZQR EXAMPLE ECHO STRING\" NOT A HINT\n");
    EXPECT_EQ(run.exitCode, 5);
    // The whole text is compared, which also proves that the hint comes once, directly after the
    // error it belongs to. It quotes the four words of the name and leaves Hello outside as the
    // parameter.
    EXPECT_EQ(run.err, QByteArray("linkor: Remote procedure not found.\n"
                                  "hint: procedure names with blanks must be quoted, as in: "
                                  "\"ZQR EXAMPLE ECHO STRING\" Hello\n"
                                  "linkor: Not allowed.\n"));
}

TEST_F(LinkorCommand, ShellOnATerminalEditsLinesAndKeepsAHistoryWithoutCodes) {
    // Shared by both shells of this test, so that the second finds the history of the first, and
    // removed with everything in it at the end.
    QTemporaryDir state;
    const auto typedShell = [&state](Conversation& server, std::vector<Reply> replies) {
        RunAs how;
        how.arguments = QStringList{"shell"} + At(server);
        how.codes = QStringLiteral("secretacc;secretver");
        how.terminal = RunAs::Terminal::Whole;
        how.replies = std::move(replies);
        // TERM settles which key sequences apply, such as the one for the up arrow below.
        // XDG_STATE_HOME keeps the history file out of the user's own state directory.
        how.environment = {{"TERM", "xterm"}, {"XDG_STATE_HOME", state.path()}};
        return Linkor::Start(how);
    };
    const QByteArray prompt = "linkor> ";
    const QByteArray up = "\x1b[A";
    // Five rub-outs, one for each letter of "first", so the recalled line can be finished with
    // "again".
    const QByteArray rubOut = "\x7f\x7f\x7f\x7f\x7f";
    {
        // One exchange for each of the six calls typed below; help and quit are handled by the
        // shell and need none.
        Conversation server(SilentSignOn() + std::vector<Exchange>{{Echo, {"1"}},
                                                                   {Echo, {"2"}},
                                                                   {Echo, {"3"}},
                                                                   {AvCode, {"0"}},
                                                                   {Echo, {"5"}},
                                                                   {Echo, {"6"}}});
        // The second reply recalls line one and changes its last word; the third goes up twice,
        // past "again" to "first". The next three must stay out of the history: a sign-on call, a
        // line containing the verify code in use, and a line that starts with a blank.
        const Outcome run = typedShell(server, {{prompt, "\"ZQR EXAMPLE ECHO STRING\" first"},
                                                {prompt, up + rubOut + "again"},
                                                {prompt, up + up},
                                                {prompt, "\"KMV AV CODE\" 'x;y'"},
                                                {prompt, "\"ZQR EXAMPLE ECHO STRING\" secretver"},
                                                {prompt, " \"ZQR EXAMPLE ECHO STRING\" hidden"},
                                                {prompt, "help"},
                                                {prompt, "quit"}});
        EXPECT_EQ(run.exitCode, 0) << run.terminal.constData();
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
    // Neither the group nor others may read the file.
    EXPECT_EQ(history.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // Only the first three lines were kept. The third repeats the first, because it was recalled
    // and run again; help and quit are missing too.
    EXPECT_EQ(history.readAll(), QByteArray("\"ZQR EXAMPLE ECHO STRING\" first\n"
                                            "\"ZQR EXAMPLE ECHO STRING\" again\n"
                                            "\"ZQR EXAMPLE ECHO STRING\" first\n"));
    {
        // The next shell starts with that history.
        Conversation server(SilentSignOn() + std::vector<Exchange>{{Echo, {"1"}}});
        // The file ends with "again" and then "first", so two lines up is "again". That shows the
        // order survived as well as the lines.
        const Outcome run = typedShell(server, {{prompt, up + up}, {prompt, "exit"}});
        EXPECT_EQ(run.exitCode, 0) << run.terminal.constData();
        EXPECT_EQ(server.RequestFor(Echo).params.value(0).value, QStringLiteral("again"));
    }
}

TEST_F(LinkorCommand, CtrlCAtTheShellPromptEndsItWith130) {
    // The script stops after the sign-on, since the half-typed line must not become a call.
    Conversation server(SilentSignOn());
    // Keeps the shell's history in a temporary directory, away from the user's own.
    QTemporaryDir state;
    RunAs how;
    how.arguments = QStringList{"shell"} + At(server);
    how.codes = QStringLiteral("a;b");
    how.terminal = RunAs::Terminal::Whole;
    how.replies = {{"linkor> ", "\"ZQR EXAMPLE\x03"}};
    how.environment = {{"TERM", "xterm"}, {"XDG_STATE_HOME", state.path()}};
    const Outcome run = Linkor::Start(how);
    EXPECT_EQ(run.exitCode, 130) << run.terminal.constData();
    EXPECT_TRUE(run.terminalEchoes);
}

TEST_F(LinkorCommand, VersionAndUnknownShortOptions) {
    // Needs neither codes nor a server.
    const Outcome version = Linkor::Start({"--version"}, QString());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("linkor ")) << version.out.constData();
    const Outcome unknown = Linkor::Start({"call", "-s", "127.0.0.1", Echo}, QStringLiteral("a;b"));
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.err, QByteArray("linkor: Unknown option \"-s\" (see linkor --help).\n"));
}

// The first example of --help, with its line continuations joined.
QStringList FirstHelpExample(const QByteArray& help) {
    const QStringList lines = QString::fromUtf8(help).split(QLatin1Char('\n'));
    QString example;
    // indexOf gives -1 for a missing heading, so i starts at 0, the loop does not run and the
    // result comes from an empty example.
    for (qsizetype i = lines.indexOf(QStringLiteral("Examples:")) + 1; i > 0 && i < lines.size();
         ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        example += line;
        // A line without a final backslash ends the example. Otherwise the backslash is chopped
        // off and the blank before it stays, so "call \" followed by "--port 9300" joins to "call
        // --port 9300".
        if (!example.endsWith(QLatin1Char('\\'))) {
            break;
        }
        example.chop(1);
    }
    return SplitShellWords(example);
}

TEST_F(LinkorCommand, TheFirstHelpExampleWorksAgainstTheDemoServer) {
    const QStringList example = FirstHelpExample(Linkor::Start({"--help"}, QString()).out);
    ASSERT_GE(example.size(), 3);
    ASSERT_EQ(example.first(), QStringLiteral("linkor"));
    // The place of the port's value. It is 0 when the option is missing, which the next line
    // catches.
    const qsizetype port = example.indexOf(QStringLiteral("--port")) + 1;
    ASSERT_GT(port, 0);
    EXPECT_EQ(example.at(port), QStringLiteral("9300")) << "the port scripts/demo.sh uses";

    DemoServerProcess demo;
    ASSERT_TRUE(demo.Start()) << demo.Error().toStdString();
    // Dropping the word "linkor" moves everything down by one, so the value at example[port] is
    // now at arguments[port - 1].
    QStringList arguments = example.mid(1);
    // The demo server's actual port replaces the printed one, so the test does not depend on 9300
    // being free.
    arguments[port - 1] = QString::number(demo.Port());
    const Outcome run = Linkor::Start(arguments, QStringLiteral("DEMO1;DEMOVER1!"));
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.out, QByteArray("Hello\n"));
}

TEST_F(LinkorCommand, ShellMakesOneCallPerLine) {
    // Three exchanges for six lines: the comment and the empty line are skipped, and the open
    // quote fails before any call is made. The last line has no line feed and must still run.
    Conversation server(SilentSignOn() + std::vector<Exchange>{{Echo, {"Hello"}},
                                                               {Echo, {"two words"}},
                                                               {Echo, {"last"}}});
    const QByteArray input =
        "\"ZQR EXAMPLE ECHO STRING\" Hello\n"
        "# a comment\n"
        "\n"
        "\"ZQR EXAMPLE ECHO STRING\" 'two words'\n"
        "\"unterminated\n"
        "\"ZQR EXAMPLE ECHO STRING\" literal:last";
    const Outcome run =
        Linkor::Start(QStringList{"shell"} + At(server), QStringLiteral("a;b"), {}, input);
    // The one bad line decides the exit code, even though the shell went on and its last call
    // succeeded.
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(run.out, QByteArray("Hello\ntwo words\nlast\n"));
    EXPECT_TRUE(run.err.contains("A double quote is not closed.")) << run.err.constData();
    EXPECT_EQ(server.RequestFor(Echo, 1).params.value(0).value, QStringLiteral("two words"));
    EXPECT_EQ(server.Trace().last(), SessionCommand::Bye);
}

TEST_F(LinkorCommand, ShellSendsKeepAlivePulsesWhileItWaitsForInput) {
    // 15 units of 450 ms: the shortest interval a server can ask for.
    Conversation server(SilentSignOn(QStringLiteral("15")) + std::vector<Exchange>{{ImHere, {}}});
    // Linkor::Start closes standard input at once, which would end the shell, so the process is
    // run by hand here.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LINKOR_ACCESS_VERIFY"), QStringLiteral("a;b"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LINKOR_CLI_PATH), QStringList{"shell"} + At(server));
    ASSERT_TRUE(process.waitForStarted(10000));

    // The handshake, the six calls of the sign-on, then the pulse, with
    // standard input still open and nothing typed.
    const int untilPulse = 1 + static_cast<int>(SilentSignOn().size()) + 1;
    const bool pulsed = server.Server().WaitForRequests(untilPulse, 20000);
    // The end of input is what makes the shell sign off and finish.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(10000);
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    // Asserted only after the process has been dealt with, because a failing ASSERT leaves the
    // test at once.
    ASSERT_TRUE(pulsed) << process.readAllStandardError().constData();
    EXPECT_TRUE(finished);
    // The trace does not count the handshake: the sign-on calls are entries 0 to 5 and the pulse
    // is entry 6.
    EXPECT_EQ(server.Trace().value(6), ImHere);
    EXPECT_EQ(server.RequestFor(ImHere).version, KeepAliveVersion);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(server.Trace().last(), SessionCommand::Bye);
}

TEST_F(LinkorCommand, CodesAreGoneFromTheProcessEnvironmentOnceRead) {
    Conversation server(SilentSignOn());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both codes share the unusual start "zq81", so one search finds either of them and nothing
    // else is likely to match.
    environment.insert(QStringLiteral("LINKOR_ACCESS_VERIFY"),
                       QStringLiteral("zq81access;zq81verify"));
    // Shows that the block was really read and that the other variables were left alone; an empty
    // block would pass the check for the codes.
    environment.insert(QStringLiteral("LINKOR_TEST_NEIGHBOUR"), QStringLiteral("still-here"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LINKOR_CLI_PATH), QStringList{"shell"} + At(server));
    ASSERT_TRUE(process.waitForStarted(10000));

    // Signed on: the codes were read long before.
    const int signedOn = 1 + static_cast<int>(SilentSignOn().size());
    const bool ready = server.Server().WaitForRequests(signedOn, 20000);
    // On Linux this file shows the memory that held the environment at the start of the process.
    // Merely unsetting a variable leaves its text there, so the text itself has to be overwritten.
    QFile environ(QStringLiteral("/proc/%1/environ").arg(process.processId()));
    const bool opened = environ.open(QIODevice::ReadOnly);
    const QByteArray block = environ.readAll();
    // Only now may the shell end, since its entry under /proc vanishes with it.
    process.closeWriteChannel();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    ASSERT_TRUE(ready) << process.readAllStandardError().constData();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(block.contains("LINKOR_TEST_NEIGHBOUR=still-here"));
    EXPECT_FALSE(block.contains("zq81")) << "the codes are still readable";
    EXPECT_EQ(process.exitCode(), 0);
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
    // Every text contains the empty string, so an empty value would make the next check
    // meaningless.
    ASSERT_FALSE(sentCodes.isEmpty());
    EXPECT_FALSE(err.contains(sentCodes));
    // arg fills both %1 marks with the same number: the trace still gives the parameter's length
    // while it withholds the content.
    EXPECT_TRUE(err.contains(
        QStringLiteral("[0] literal %1 bytes <redacted %1 bytes>").arg(sentCodes.size())))
        << run.err.constData();
}

}  // namespace
