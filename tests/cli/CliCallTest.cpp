// linkor call: the result lines, the exit codes and messages of its
// failures, the parameter forms, --help and --version.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "DemoServerProcess.h"
#include "linkor/cli/ShellWords.h"
#include "tests/cli/LinkorRun.h"

using namespace ServerProcedure;

namespace {

// In most tests the answers come from the script given to Conversation, so the expected output is
// whatever that script says and need not match the text sent.
const QString Echo = ExampleEchoString;

TEST_F(LinkorCommand, CallWithCodesFromTheEnvironmentPrintsTheResultLines) {
    // The exchanges stand in the order of a full run: sign-on, setting the context, then the call
    // itself. The answer "1" accepts the context; a "0" refuses it, as a later test shows.
    Conversation server(SilentSignOn() + std::vector<Exchange>{{CreateContext, {"1"}},
                                                               {Echo, {"Hello", "second line"}}});
    const Outcome run = Linkor::Start(
        QStringList{"call"} + At(server, {"--context", ExampleContext, Echo, "Hello"}),
        QStringLiteral("demoaccess;demoverify"));
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    // Every result line is closed with a newline, the last one included.
    EXPECT_EQ(run.out, QByteArray("Hello\nsecond line\n"));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
    // The session has to end with a proper goodbye instead of a dropped connection.
    EXPECT_EQ(server.Trace().last(), SessionCommand::Bye);
    EXPECT_EQ(server.RequestFor(Echo).params.value(0).value, QStringLiteral("Hello"));
    // Neither half of the code pair may be repeated on standard output or standard error, even on
    // success.
    for (const QByteArray& secret : {QByteArray("demoaccess"), QByteArray("demoverify")}) {
        EXPECT_FALSE(run.out.contains(secret));
        EXPECT_FALSE(run.err.contains(secret));
    }
}

// The blocks tell four failures apart by exit code: 2 for arguments that are refused, 3 for a
// connection that fails, 4 for a sign-on that is not completed, and 5 for an error reported by the
// server.
TEST_F(LinkorCommand, FailuresHaveTheirOwnExitCodesAndMessages) {
    {
        // The port is rejected while the arguments are read, so this block needs no server at all.
        const Outcome run = Linkor::Start({"call", "--port", "none", "X"}, QStringLiteral("a;b"));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains("--port takes a whole number"));
    }
    {
        Conversation server({});
        const Outcome run = Linkor::Start(QStringList{"call"} + At(server, {Echo}), QString());
        EXPECT_EQ(run.exitCode, 4);
        EXPECT_TRUE(run.err.contains("LINKOR_ACCESS_VERIFY"));
        // Missing codes must be noticed before anything is sent, so the server sees no request.
        EXPECT_TRUE(server.Requests().isEmpty());
    }
    // The number comes from a server that is gone when its block ends, so nothing is expected to
    // listen there during the next two runs.
    int closedPort = 0;
    {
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
        // The hint about the default host would mislead here, because --server was given.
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
        // The script stops at the welcome text: an empty answer to the access code prompt cancels
        // the sign-on, so no codes are ever sent.
        Conversation server(
            {{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0"}}, {IntroMsg, {"Welcome"}}});
        const Outcome run = Linkor::Start(QStringList{"call"} + At(server, {Echo}), QString(),
                                          {{"Access Code: ", ""}}, {}, true);
        EXPECT_EQ(run.exitCode, 4);
        EXPECT_EQ(run.err, "linkor: the sign-on to 127.0.0.1:" + QByteArray::number(server.Port()) +
                               " was cancelled.\n");
    }
    {
        // The third member of an exchange is the server's error text, which must reach the user
        // word for word after "linkor: ".
        Conversation server(SilentSignOn() + std::vector<Exchange>{{Echo, {""}, "Not allowed."}});
        const Outcome run =
            Linkor::Start(QStringList{"call"} + At(server, {Echo, "x"}), QStringLiteral("a;b"));
        EXPECT_EQ(run.exitCode, 5);
        EXPECT_EQ(run.err, QByteArray("linkor: Not allowed.\n"));
    }
}

TEST_F(LinkorCommand, AtDashTakesAParameterFromStandardInput) {
    Conversation server(SilentSignOn() + std::vector<Exchange>{{Echo, {"ok"}}});
    // "@-" also works behind a type prefix such as "literal:". All of standard input becomes one
    // parameter, line breaks included, and the parameter after it keeps its own place.
    const Outcome run =
        Linkor::Start(QStringList{"call"} + At(server, {Echo, "literal:@-", "plain"}),
                      QStringLiteral("a;b"), {}, QByteArray("from a pipe\nsecond line\n"));
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(server.RequestFor(Echo).params.value(0).value,
              QStringLiteral("from a pipe\nsecond line\n"));
    EXPECT_EQ(server.RequestFor(Echo).params.value(1).value, QStringLiteral("plain"));

    Conversation twice(SilentSignOn());
    // Standard input can be used up only once, so a second "@-" is refused as a usage error
    // instead of being sent empty.
    const Outcome again = Linkor::Start(QStringList{"call"} + At(twice, {Echo, "@-", "@-"}),
                                        QStringLiteral("a;b"), {}, QByteArray("x"));
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_TRUE(again.err.contains("Only one parameter can be @-")) << again.err.constData();

    Conversation shell(SilentSignOn());
    // In the shell, standard input already carries the calls, so "@-" would swallow the lines
    // still to be run and has to be refused.
    const Outcome inShell = Linkor::Start(QStringList{"shell"} + At(shell), QStringLiteral("a;b"),
                                          {}, QByteArray("\"ZQR EXAMPLE ECHO STRING\" @-\n"));
    EXPECT_EQ(inShell.exitCode, 5);
    EXPECT_TRUE(inShell.err.contains("which linkor shell reads its calls from"))
        << inShell.err.constData();
}

// The stumbles of a newcomer at the command line, each refused or explained
// before the server is bothered, or done as the habit expects.
TEST_F(LinkorCommand, NewcomersStumblesAreCaughtOrDone) {
    QTemporaryDir dir;
    // One character more than the 999 that a single value can hold, the smallest length that must
    // be refused.
    const QString longText(1000, QLatin1Char('x'));
    const QString longFile = dir.filePath("long.txt");
    {
        QFile out(longFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(longText.toUtf8());
    }
    // The word PORT in the arguments stands for the port of the server started for that case. The
    // length quoted for the big code pair is 100 * 1024 = 102400 letters plus the two characters
    // of ";b", which makes 102402.
    const struct {
        const char* what;
        QStringList arguments;  // after "call --server 127.0.0.1 --port N", unless `own`
        QString codes;
        QByteArray input;
        int exitCode;
        const char* err;  // a part of standard error, or of standard output with --json
        bool reachesServer;
        bool own = false;  // the arguments name the server themselves
    } cases[] = {
        {"a long literal",
         {Echo, longText},
         "a;b",
         {},
         2,
         "Parameter 0 is 1000 characters long; one value on the wire holds at most 999",
         false},
        {"a long file",
         {Echo, "ok", "@" + longFile},
         "a;b",
         {},
         2,
         "Parameter 1 is 1000 characters long",
         false},
        {"a long stream",
         {Echo, "stream:@-"},
         "a;b",
         longText.toUtf8(),
         2,
         "Send longer text as a list",
         false},
        {"-h and -p", {"-h", "127.0.0.1", "-p", "PORT", Echo, "x"}, "a;b", {}, 0, "", true, true},
        {"-- ends the options", {Echo, "--", "-x"}, "a;b", {}, 0, "", true},
        {"a 100 kB code pair",
         {Echo, "x"},
         QString(100 * 1024, QLatin1Char('a')) + ";b",
         {},
         4,
         "LINKOR_ACCESS_VERIFY is 102402 characters long; a code pair holds at most 255",
         false},
        {"codes without ;", {Echo, "x"}, "justone", {}, 4, "holds no \";\"", false},
        {"--json before the call",
         {"--json", Echo, longText},
         "a;b",
         {},
         2,
         "{\"code\":null,\"error\":\"Parameter 0 is 1000",
         false},
        {"--json usage error",
         {"--json", "--port", "none", Echo},
         "a;b",
         {},
         2,
         "\"ok\":false",
         false,
         true},
    };
    for (const auto& c : cases) {
        // A fresh server for each case keeps its request list free of earlier runs, which the
        // reachesServer check relies on.
        Conversation server(SilentSignOn() + std::vector<Exchange>{{Echo, {"done"}}});
        QStringList arguments = c.arguments;
        // The replacement is case-sensitive, so the option "--port" is left as it is.
        arguments.replaceInStrings(QStringLiteral("PORT"), QString::number(server.Port()));
        arguments = QStringList{"call"} + (c.own ? arguments : At(server, arguments));
        const Outcome run = Linkor::Start(arguments, c.codes, {}, c.input);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.err.constData();
        // With --json the error belongs on standard output as part of the JSON, and standard error
        // has to stay empty, so the stream to search depends on the arguments.
        const bool json = arguments.contains(QStringLiteral("--json"));
        EXPECT_TRUE((json ? run.out : run.err).contains(c.err))
            << c.what << ": " << run.err.constData() << run.out.constData();
        if (json) {
            EXPECT_TRUE(run.err.isEmpty()) << c.what << ": " << run.err.constData();
        }
        EXPECT_EQ(!server.Requests().isEmpty(), c.reachesServer) << c.what;
        if (c.exitCode == 0) {
            EXPECT_EQ(run.out, QByteArray("done\n")) << c.what;
            // The expected parameter follows from the last argument: "x" in the -h and -p case,
            // "-x" after "--". Together with the count of 1 below, this shows that "--" is not
            // sent as a parameter.
            EXPECT_EQ(server.RequestFor(Echo).params.value(0).value,
                      arguments.last() == "x" ? QStringLiteral("x") : QStringLiteral("-x"))
                << c.what;
            EXPECT_EQ(server.RequestFor(Echo).params.size(), 1) << c.what;
        }
    }
}

// What a failed sign-on or connect says: the reason, never an empty
// "Function was:", and where to look.
TEST_F(LinkorCommand, SignOnAndConnectFailuresSayWhy) {
    {
        // The fourth line of the answer carries the server's own reason, which must appear in the
        // message beside the general one.
        Conversation server(
            {{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0"}},
             {AvCode,
              {"0", "0", "0", "Too many invalid sign-on attempts; the codes are locked."}}});
        const Outcome run =
            Linkor::Start(QStringList{"call"} + At(server, {Echo}), QStringLiteral("a;b"));
        EXPECT_EQ(run.exitCode, 4);
        EXPECT_TRUE(run.err.contains(
            "Sign-on was not completed. 127.0.0.1:" + QByteArray::number(server.Port()) +
            " answered: Invalid Access/Verify Codes (the server said: Too "
            "many invalid sign-on attempts"))
            << run.err.constData();
        EXPECT_FALSE(run.err.contains("Function was:")) << run.err.constData();
    }
    {
        // "0" means that the context was refused. The script holds no Echo exchange, because the
        // run has to end before the call is made.
        Conversation server(SilentSignOn() + std::vector<Exchange>{{CreateContext, {"0"}}});
        const Outcome run = Linkor::Start(
            QStringList{"call", "--json"} + At(server, {"--context", "NO SUCH", Echo}),
            QStringLiteral("a;b"));
        EXPECT_EQ(run.exitCode, 5);
        EXPECT_TRUE(run.out.contains("check the name given with --context")) << run.out.constData();
        EXPECT_TRUE(run.out.startsWith("{")) << run.out.constData();
    }
    {
        // The sign-on goes on without the user's details, but says so.
        std::vector<Exchange> signOn = SilentSignOn();
        // One answer is swapped in place for an error, so the rest of the sign-on keeps its usual
        // order.
        for (Exchange& exchange : signOn) {
            if (exchange.procedure == GetUserInfo) {
                exchange = {GetUserInfo, {""}, "No details for this user."};
            }
        }
        Conversation server(signOn + std::vector<Exchange>{{Echo, {"Hi"}}});
        const Outcome run =
            Linkor::Start(QStringList{"call"} + At(server, {Echo, "Hi"}), QStringLiteral("a;b"));
        // Missing user details are worth a warning and no more: the exit code stays 0 and standard
        // output holds the result alone, so a script reading it is not disturbed.
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_EQ(run.out, QByteArray("Hi\n"));
        EXPECT_TRUE(
            run.err.contains("warning: the server's details of the signed-on user (\"KMV "
                             "GET USER INFO\") could not be read"))
            << run.err.constData();
        EXPECT_TRUE(run.err.contains("No details for this user.")) << run.err.constData();
    }
    {
        // A server that closes the connection at the handshake, as a TLS one
        // does to a plain client.
        Conversation server({}, Conversation::Ending::Drop);
        // The server accepts the connection and drops it without answering, which counts as a
        // connection failure with exit code 3, not as a failed sign-on.
        const Outcome run =
            Linkor::Start(QStringList{"call"} + At(server, {Echo}), QStringLiteral("a;b"));
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_TRUE(run.err.contains("try again with --tls")) << run.err.constData();
    }
}

TEST_F(LinkorCommand, VersionAndUnknownShortOptions) {
    const Outcome version = Linkor::Start({"--version"}, QString());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("linkor ")) << version.out.constData();
    // "-h" and "-p" are known short options but "-s" is not. The message is compared whole, so it
    // must name the option and point to --help.
    const Outcome unknown = Linkor::Start({"call", "-s", "127.0.0.1", Echo}, QStringLiteral("a;b"));
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.err, QByteArray("linkor: Unknown option \"-s\" (see linkor --help).\n"));
}

// The first example of --help, with its line continuations joined.
QStringList FirstHelpExample(const QByteArray& help) {
    const QStringList lines = QString::fromUtf8(help).split(QLatin1Char('\n'));
    QString example;
    // When the heading is missing, indexOf gives -1 and i starts at 0, so the condition i > 0 ends
    // the loop at once and the example stays empty.
    for (qsizetype i = lines.indexOf(QStringLiteral("Examples:")) + 1; i > 0 && i < lines.size();
         ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        example += line;
        // A line without a trailing backslash ends the example. Otherwise the backslash is cut and
        // the next line joined on: "linkor call \" followed by "--port 9300" becomes "linkor call
        // --port 9300", with the space before the backslash kept.
        if (!example.endsWith(QLatin1Char('\\'))) {
            break;
        }
        example.chop(1);
    }
    return SplitShellWords(example);
}

TEST_F(LinkorCommand, TheFirstHelpExampleWorksAgainstTheDemoServer) {
    const QStringList example = FirstHelpExample(Linkor::Start({"--help"}, QString()).out);
    // Stops the test when no example was found, before first() is called on an empty list.
    ASSERT_GE(example.size(), 3);
    ASSERT_EQ(example.first(), QStringLiteral("linkor"));
    // Adding one turns the -1 of a missing option into 0, which the next check rejects; otherwise
    // this is the index of the port number itself.
    const qsizetype port = example.indexOf(QStringLiteral("--port")) + 1;
    ASSERT_GT(port, 0);
    EXPECT_EQ(example.at(port), QStringLiteral("9300")) << "the port scripts/demo.sh uses";

    DemoServerProcess demo;
    ASSERT_TRUE(demo.Start()) << demo.Error().toStdString();
    QStringList arguments = example.mid(1);
    // Dropping the program name moved everything down by one, hence port - 1. With "--port" at
    // index 4 of the example, its value is at 5 there and at 4 here.
    arguments[port - 1] = QString::number(demo.Port());
    const Outcome run = Linkor::Start(arguments, QStringLiteral("DEMO1;DEMOVER1!"));
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    // The example in the help text must therefore be a call that answers with Hello; changing it
    // there means changing this line too.
    EXPECT_EQ(run.out, QByteArray("Hello\n"));
}

}  // namespace
