// The command's sign-on: at a pseudo-terminal, with codes from the
// environment, and the wait for a silent server.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include "linkor/util/ZQRHash.h"
#include "tests/cli/LinkorRun.h"

using namespace ServerProcedure;

namespace {

// Follows the command from its first contact with the server to a finished sign-on, an interrupt
// or a changed verify code. The scripted exchanges stand in the order in which the command must
// make its calls, and the typed replies are tied to the prompts they answer. Where no codes are
// passed to the run, the command has to ask for them at the terminal. The test that looks into the
// process's environment starts it directly, since that can be read only while the process lives.
const QString Echo = ExampleEchoString;

TEST_F(LinkorCommand, TerminalSignOnTakesCodesWithoutEchoAndOffersTheDivisions) {
    // The first code pair is refused and the second accepted, so both prompts come twice before
    // the divisions are offered.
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
    const Outcome run = Linkor::Start(QStringList{"call"} + At(server, {Echo, "Hi"}), QString(),
                                      {{"Access Code: ", "wrongacc"},
                                       {"Verify Code: ", "wrongver"},
                                       {"Access Code: ", "secretacc"},
                                       {"Verify Code: ", "secretver"},
                                       {"Division [", "1"}},
                                      {}, true);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData() << run.terminal.constData();
    // Prompts and notices went to the terminal; standard output holds the result alone, fit for a
    // pipe.
    EXPECT_EQ(run.out, QByteArray("Hi\n"));
    EXPECT_TRUE(run.terminal.contains("Welcome to the demo server"));
    EXPECT_TRUE(run.terminal.contains("Server: SRV   Volume: VOL   UCI: UCI   Port: "));
    EXPECT_TRUE(run.terminal.contains("Error: Not a valid ACCESS CODE/VERIFY CODE pair."));
    EXPECT_TRUE(run.terminal.contains("1) (500) MAIN"));
    // The star comes from the last field of "2^ANNEX^612^1", which is 1 here and 0 for MAIN.
    EXPECT_TRUE(run.terminal.contains("* 2) (612) ANNEX"));
    for (const char* secret : {"wrongacc", "wrongver", "secretacc", "secretver"}) {
        EXPECT_FALSE(run.terminal.contains(secret)) << secret;
    }
    // The user typed the list position 1, but the server is sent 500, the third field of that
    // entry.
    EXPECT_EQ(server.RequestFor(DivisionSet).params.value(0).value, QStringLiteral("500"));
}

TEST_F(LinkorCommand, InterruptAtAHiddenPromptLeavesTheTerminalEchoing) {
    Conversation server({{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0"}},
                         {IntroMsg, {"Welcome to the demo server"}}});
    // The interrupt character, as Ctrl-C types it.
    const Outcome run = Linkor::Start(QStringList{"call"} + At(server, {Echo, "Hi"}), QString(),
                                      {{"Access Code: ", "\x03"}}, {}, true);
    EXPECT_EQ(run.exitCode, 130) << "linkor was to end by the interrupt";
    // The hidden prompt had switched echo off, and an interrupt must not leave the user's terminal
    // in that state.
    EXPECT_TRUE(run.terminalEchoes);
}

TEST_F(LinkorCommand, ASilentServerIsShownWaitingAndCtrlCEndsTheWait) {
    // The sign-on is answered in full, so it is the echo call that waits.
    Conversation server(SilentSignOn(), Conversation::Ending::Stall);
    RunAs how;
    how.arguments = QStringList{"call"} + At(server, {Echo, "x"});
    how.codes = QStringLiteral("a;b");
    how.terminal = RunAs::Terminal::Whole;
    const QByteArray notice =
        "waiting for 127.0.0.1:" + QByteArray::number(server.Port()) + " ... (Ctrl-C to stop)";
    // Ctrl-C is typed once the notice has appeared, so a command that waited without a word would
    // not be interrupted.
    how.replies = {{notice, "\x03"}};
    QElapsedTimer clock;
    clock.start();
    const Outcome run = Linkor::Start(how);
    EXPECT_EQ(run.exitCode, 130) << run.terminal.constData();
    EXPECT_TRUE(run.terminal.contains(notice)) << run.terminal.constData();
    EXPECT_TRUE(run.terminalEchoes);
    // The clock also covers start and sign-on. Staying under 20 s shows that the key ended the
    // wait and not the 30 s limit.
    EXPECT_LT(clock.elapsed(), 20000) << "the call's 30 s limit ran out instead";
}

TEST_F(LinkorCommand, CodesAreGoneFromTheProcessEnvironmentOnceRead) {
    Conversation server(SilentSignOn());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both codes share the mark zq81, so one search finds either of them, even if the pair was
    // only partly wiped.
    environment.insert(QStringLiteral("LINKOR_ACCESS_VERIFY"),
                       QStringLiteral("zq81access;zq81verify"));
    // This variable must survive. It shows that the block was really read, since an empty one
    // would also lack the codes.
    environment.insert(QStringLiteral("LINKOR_TEST_NEIGHBOUR"), QStringLiteral("still-here"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LINKOR_CLI_PATH), QStringList{"shell"} + At(server));
    ASSERT_TRUE(process.waitForStarted(10000));

    // Signed on: the codes were read long before.
    const int signedOn = 1 + static_cast<int>(SilentSignOn().size());
    const bool ready = server.Server().WaitForRequests(signedOn, 20000);
    // On Linux this file shows the memory in which the process received its environment, so
    // dropping the variable from the environment list alone would leave the codes there to read.
    QFile environ(QStringLiteral("/proc/%1/environ").arg(process.processId()));
    const bool opened = environ.open(QIODevice::ReadOnly);
    // Read before standard input is closed, because the entry goes away with the process.
    const QByteArray block = environ.readAll();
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

// As in the window: a mismatched confirmation keeps the new code and asks
// only for the confirmation again; the fourth asks for both, and the count
// starts again with the new code.
TEST_F(LinkorCommand, TheVerifyCodeChangeKeepsTheNewCodeAfterAMismatch) {
    Conversation server({{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0"}},
                         {IntroMsg, {"Welcome"}},
                         {AvCode, {"42", "0", "0", ""}},
                         {ChangeVerifyCode, {"0"}},
                         {GetUserInfo, UserDetails()},
                         {GetLinkorInfo, {"0"}},
                         {DivisionGet, {"0"}},
                         {Echo, {"Hi"}}});
    const QByteArray confirm = "Confirm new verify code: ";
    // The code newcode1 meets four wrong confirmations: three lead back to the confirmation, the
    // fourth to a new code. With newcode2 the count starts again, so wrong5 costs one more
    // confirmation and not another new code. That makes 2 prompts for the code and 4 + 2 = 6 for
    // the confirmation.
    const Outcome run = Linkor::Start(
        QStringList{"call", "--change-verify-code"} + At(server, {Echo, "Hi"}), QString(),
        {{"Access Code: ", "acc"},
         {"Verify Code: ", "oldverify1"},
         {"New verify code: ", "newcode1"},
         {confirm, "wrong1"},
         {confirm, "wrong2"},
         {confirm, "wrong3"},
         {confirm, "wrong4"},
         {"New verify code: ", "newcode2"},
         {confirm, "wrong5"},
         {confirm, "newcode2"}},
        {}, true);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData() << run.terminal.constData();
    // The count heeds case, so "Confirm new verify code: " is not taken for this prompt.
    EXPECT_EQ(run.terminal.count("New verify code: "), 2) << run.terminal.constData();
    EXPECT_EQ(run.terminal.count(confirm), 6) << run.terminal.constData();
    EXPECT_EQ(run.terminal.count("The confirmation code does not match.  Try again."), 4)
        << run.terminal.constData();
    // The line end in the pattern keeps out the four messages that go on with "Try again."; a
    // terminal shows a newline as \r\n.
    EXPECT_EQ(run.terminal.count("The confirmation code does not match.\r\n"), 1)
        << run.terminal.constData();
    const QStringList sent = server.RequestFor(ChangeVerifyCode).params.value(0).value.split('^');
    ASSERT_EQ(sent.size(), 3);
    // The code was typed in small letters and reaches the server in capitals, both as the new code
    // and as its confirmation.
    EXPECT_EQ(Decipher(sent.at(1)), QStringLiteral("NEWCODE2"));
    EXPECT_EQ(Decipher(sent.at(2)), QStringLiteral("NEWCODE2"));
}

}  // namespace
