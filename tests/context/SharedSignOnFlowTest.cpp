// The shared sign-on as a user meets it: linkor run twice (and a third time)
// against the real demo server, with the real context manager in a desktop
// session of the test's own.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "linkor/client/SharedContext.h"
#include "linkor/client/Trpcl.h"
#include "linkor/context/LocalContextorControl.h"
#include "tests/context/ContextManagerFixture.h"
#include "tests/server/DemoServerProcess.h"
#include "tests/support/PseudoTerminal.h"

namespace {

// Runs the linkor program as separate processes against a demo server, so that what one process
// puts into the shared context decides how the next one signs on. SetUp provisions the passcode,
// StartServer has to come before At, which reads the server's host and port, and StartFirstProgram
// leaves a shell running while RunLinkor or RunAtTerminal runs a second program beside it. The
// tests judge exit codes and the text on both output channels, and end the shell by closing its
// input.
const QString UserInfo = QStringLiteral("KMV GET USER INFO");

// An exitCode of -1 stands for a crash, a kill or no run at all; a normal exit on Unix reports 0
// to 255, so the two cannot be confused.
struct Finished {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

QProcessEnvironment Environment(const QString& codes, const QString& manager = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!manager.isEmpty()) {
        // An empty manager leaves whatever value the test process itself has.
        environment.insert(QLatin1String(ContextManagerVariable), manager);
    }
    // Removed first, so that codes set in the environment the tests run in cannot sign on a
    // program that is meant to have none.
    environment.remove(QStringLiteral("LINKOR_ACCESS_VERIFY"));
    if (!codes.isEmpty()) {
        environment.insert(QStringLiteral("LINKOR_ACCESS_VERIFY"), codes);
    }
    return environment;
}

// linkor in a session of its own, without a terminal.
void StartLinkor(QProcess& process, const QStringList& arguments, const QString& codes,
                 const QString& manager = {}) {
    process.setProcessEnvironment(Environment(codes, manager));
    // setsid runs in the child before linkor is loaded and cuts it off from the test's controlling
    // terminal, so a prompt for codes has nowhere to go.
    process.setChildProcessModifier([] { setsid(); });
    process.start(QStringLiteral(LINKOR_CLI_PATH), arguments);
}

Finished RunLinkor(const QStringList& arguments, const QString& codes = {},
                   const QString& manager = {}) {
    QProcess process;
    StartLinkor(process, arguments, codes, manager);
    // linkor sees the end of its input at once and cannot sit waiting for more until the limit is
    // up.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        process.kill();
        // The second wait lets the killed process be reaped, so the status and output read below
        // are final.
        process.waitForFinished(5000);
        ADD_FAILURE() << "linkor did not finish";
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// linkor on a pseudo-terminal, typing each answer once its prompt shows.
Finished RunAtTerminal(const QStringList& arguments, const std::vector<TerminalAnswer>& answers,
                       QByteArray& terminal) {
    PseudoTerminal pseudoTerminal(answers);
    if (!pseudoTerminal.Opened()) {
        ADD_FAILURE() << "no pseudo-terminal";
        return {};
    }
    QProcess process;
    process.setProcessEnvironment(Environment(QString()));
    // The order counts here: the terminal is attached before the start, and the test lets go of
    // the child's end only once the child has started and holds its own.
    pseudoTerminal.AttachTo(process);
    process.start(QStringLiteral(LINKOR_CLI_PATH), arguments);
    process.waitForStarted(10000);
    pseudoTerminal.ReleaseChildEnd();
    process.closeWriteChannel();
    // The terminal goes into the wait because prompts have to be answered while the program is
    // still running.
    const bool finished = AwaitFinished(process, QDeadlineTimer(30000), &pseudoTerminal);
    terminal = pseudoTerminal.Seen();
    if (!finished) {
        ADD_FAILURE() << "linkor did not finish; terminal: " << terminal.constData();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// A missing item turns into a text of its own, so a failed comparison shows that it was absent
// instead of the test following a null pointer.
QString ValueOf(const IContextItemCollection& items, const QString& name) {
    const IContextItem* item = items.Present(name);
    return item != nullptr ? item->Value() : QStringLiteral("(absent)");
}

// A seed like the authenticating one, with some settings changed.
QString SeedWith(const QTemporaryDir& directory, const QList<QPair<QString, QString>>& changes) {
    QFile original(DemoServerProcess::SeedPath(DemoServerProcess::Seed::Authenticating));
    if (!original.open(QIODevice::ReadOnly)) {
        return {};
    }
    QString text = QString::fromUtf8(original.readAll());
    for (const auto& [from, to] : changes) {
        // A setting that is no longer spelled this way in the seed fails the test here; otherwise
        // the server would run with the unchanged seed and the test would check the wrong case.
        EXPECT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
    }
    const QString path = directory.filePath(QStringLiteral("seed.json"));
    // The file is closed, and so written out, when the function returns, which is before a caller
    // can hand the path to a server.
    QFile changed(path);
    if (!changed.open(QIODevice::WriteOnly) || changed.write(text.toUtf8()) < 0) {
        return {};
    }
    return path;
}

class SharedSignOn : public testing::Test {
  protected:
    void SetUp() override {
        // The demo script's own provisioning of the trusted passcode.
        QProcess trust;
        // Runs before each test's body. A failure is fatal, so the body does not go on without the
        // passcode in place.
        trust.start(QStringLiteral("bash"),
                    {QStringLiteral(LINKOR_SOURCE_DIR "/scripts/trust-demo-passcode.sh"),
                     QStringLiteral(LINKOR_CONTEXT_MANAGER_PATH)});
        ASSERT_TRUE(trust.waitForFinished(30000));
        ASSERT_EQ(trust.exitCode(), 0) << trust.readAllStandardError().constData();
    }
    void StartServer(const QString& seedFile = {}) {
        DemoServerProcess::Options options;
        options.seedFile = seedFile;
        ASSERT_TRUE(server.Start(options)) << server.Error().toStdString();
    }
    // The command, the demo server's address, then the rest.
    QStringList At(const QStringList& commandAndMore) const {
        // The command must stay first. {"call", "--shared-context", X} becomes {"call",
        // "--server", host, "--port", port, "--shared-context", X}. The list must not be empty.
        return QStringList{commandAndMore.first(), QStringLiteral("--server"), server.Host(),
                           QStringLiteral("--port"), QString::number(server.Port())} +
               commandAndMore.mid(1);
    }
    // Program one: a shell signed on with codes, kept running; returns once
    // it has answered a call, so its connect (and hand-over) is done.
    void StartFirstProgram(QProcess& first) {
        StartLinkor(first, At({QStringLiteral("shell"), QStringLiteral("--shared-context")}),
                    QStringLiteral("DEMO1;DEMOVER1!"));
        ASSERT_TRUE(first.waitForStarted(10000));
        // The shell takes a quoted procedure name as one line. Its input stays open afterwards,
        // which keeps it running.
        first.write(QByteArray("\"") + UserInfo.toUtf8() + "\"\n");
        QByteArray out;
        const QDeadlineTimer deadline(30000);
        // The answer may arrive in pieces, so the text is gathered across reads and searched as a
        // whole. Waits of 100 ms let the loop notice early that the shell has ended, rather than
        // run to the 30 second limit.
        while (!out.contains("LINKOR,DEMO") && !deadline.hasExpired() &&
               first.state() == QProcess::Running) {
            first.waitForReadyRead(100);
            out += first.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("LINKOR,DEMO")) << first.readAllStandardError().constData();
    }
    void EndFirstProgram(QProcess& first) {
        // The end of its input is what tells the shell to finish.
        first.closeWriteChannel();
        EXPECT_TRUE(first.waitForFinished(30000));
        EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().constData();
    }

    // Members are built in this order and destroyed in reverse, so the session is there before
    // SetUp runs its first program and outlasts the server.
    ContextSession session;
    DemoServerProcess server;
};

TEST_F(SharedSignOn, TheNextProgramSignsOnSilentlyAndTheContextEndsWithThePrograms) {
    StartServer();
    QProcess first;
    StartFirstProgram(first);

    // What the first program published, as another participant sees it.
    {
        // The observer is a participant too. Its block ends before the first program does, so it
        // cannot hold the context open when the test waits for the manager to end.
        auto contextor = JoinDesktopContext(QStringLiteral("Observer#"));
        const IContextItemCollection items = contextor->CurrentContext();
        QStringList names;
        for (const IContextItem& item : items.Items()) {
            names.append(item.Name());
        }
        // The comparison covers the order as well as the names, and an extra item fails it too.
        EXPECT_EQ(names, QStringList({CCOWItem::LogonId, CCOWItem::Token, CCOWItem::LogonName,
                                      CCOWItem::Zeid, CCOWItem::CoName}));
        EXPECT_EQ(ValueOf(items, CCOWItem::LogonId), QStringLiteral("101^AUTH.QVN.SAMPLE"));
        EXPECT_EQ(ValueOf(items, CCOWItem::LogonName), QStringLiteral("LINKOR,DEMO"));
        EXPECT_EQ(ValueOf(items, CCOWItem::CoName), QStringLiteral("LINKOR,DEMO"));
        TRPCLinkor component;
        component.SetContextor(contextor.get());
        EXPECT_FALSE(component.IsUserCleared());
        IContextItemCollection other;
        // The current user is 101, so a pending context with 102 has to count as a change of user.
        other.Add(IContextItem(CCOWItem::LogonId, QStringLiteral("102^AUTH.QVN.SAMPLE")));
        EXPECT_TRUE(component.IsUserContextPending(other));
    }

    // This run has neither codes nor a terminal, so an exit code of 0 can only come from the
    // sign-on through the context.
    const Finished second =
        RunLinkor(At({QStringLiteral("call"), QStringLiteral("--shared-context"), UserInfo}));
    EXPECT_EQ(second.exitCode, 0) << second.err.constData();
    EXPECT_TRUE(second.out.startsWith("101\nLINKOR,DEMO\n")) << second.out.constData();
    EXPECT_TRUE(second.err.contains("signed on from the shared context as LINKOR,DEMO."))
        << second.err.constData();

    // Without the option the same program has no codes and no terminal.
    EXPECT_EQ(RunLinkor(At({QStringLiteral("call"), UserInfo})).exitCode, 4);

    EndFirstProgram(first);
    EXPECT_TRUE(session.WaitUntilManagerEnded());
}

TEST_F(SharedSignOn, AnExpiredTokenFallsBackToTheSignOnAtTheTerminal) {
    const QTemporaryDir seeds;
    // A lifetime of 0 seconds makes the token useless by the time the second program presents it,
    // with no need for the test to wait.
    StartServer(SeedWith(seeds, {{QStringLiteral("\"ccow_token_seconds\": 3600"),
                                  QStringLiteral("\"ccow_token_seconds\": 0")}}));
    QProcess first;
    StartFirstProgram(first);

    const Finished silent =
        RunLinkor(At({QStringLiteral("call"), QStringLiteral("--shared-context"), UserInfo}));
    // With the token refused, the program falls back to asking for codes, and without a terminal
    // that ends in exit code 4. The server's refusal must show in the errors as well.
    EXPECT_EQ(silent.exitCode, 4) << silent.err.constData();
    EXPECT_TRUE(silent.err.contains("Sign-on was not completed.")) << silent.err.constData();
    EXPECT_TRUE(silent.err.contains("Invalid Access/Verify Codes")) << silent.err.constData();
    EXPECT_FALSE(silent.err.contains("signed on from the shared context"));

    QByteArray terminal;
    // The same call with a terminal: the fallback can now ask, and the typed codes complete the
    // sign-on.
    const Finished typed =
        RunAtTerminal(At({QStringLiteral("call"), QStringLiteral("--shared-context"), UserInfo}),
                      {{"Access Code: ", "DEMO1"}, {"Verify Code: ", "DEMOVER1!"}}, terminal);
    EXPECT_EQ(typed.exitCode, 0) << terminal.constData() << typed.err.constData();
    EXPECT_TRUE(typed.out.startsWith("101\nLINKOR,DEMO\n")) << typed.out.constData();
    EXPECT_TRUE(terminal.contains("Access Code: ")) << terminal.constData();
    EndFirstProgram(first);
}

TEST_F(SharedSignOn, AServerPasscodeTheContextDoesNotTrustPublishesNothing) {
    const QTemporaryDir seeds;
    // The server now hands out a passcode other than the one SetUp provisioned, so the manager has
    // to turn the first program away.
    StartServer(SeedWith(
        seeds, {{QStringLiteral("\"DEMO-PASSCODE\""), QStringLiteral("\"OTHER-PASSCODE\"")}}));
    QProcess first;
    StartFirstProgram(first);
    // A second call in the same shell. The count of 1 below then shows that the problem is
    // reported once for the connect and not again with a later call.
    first.write(QByteArray("\"") + UserInfo.toUtf8() + "\"\n");
    first.closeWriteChannel();
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0) << "the connect goes on";
    const QByteArray firstErr = first.readAllStandardError();
    EXPECT_EQ(firstErr.count("Problem with Contextor.Run"), 1) << firstErr.constData();
    EXPECT_TRUE(firstErr.contains("does not trust linkor's passcode"));
    EXPECT_TRUE(firstErr.contains("linkor-context --trust-passcode NAME"));

    const Finished second =
        RunLinkor(At({QStringLiteral("call"), QStringLiteral("--shared-context"), UserInfo}));
    // Nothing was published, so a second program without codes has no way to sign on.
    EXPECT_EQ(second.exitCode, 4) << second.err.constData();
    EXPECT_FALSE(second.err.contains("signed on from the shared context"));
}

TEST_F(SharedSignOn, WithoutAManagerLinkorSaysSoAndSignsOnWithoutTheContext) {
    StartServer();
    // Codes are given here, so exit code 0 shows that a missing manager costs the user a message
    // and not the sign-on.
    const Finished alone =
        RunLinkor(At({QStringLiteral("call"), QStringLiteral("--shared-context"), UserInfo}),
                  QStringLiteral("DEMO1;DEMOVER1!"), QStringLiteral("/nonexistent/linkor-context"));
    EXPECT_EQ(alone.exitCode, 0) << alone.err.constData();
    EXPECT_TRUE(alone.out.startsWith("101\n")) << alone.out.constData();
    EXPECT_TRUE(alone.err.contains("shared context is not available")) << alone.err.constData();
    EXPECT_TRUE(alone.err.contains("/nonexistent/linkor-context")) << alone.err.constData();
    // A manager that cannot be started is told apart from one that refused the program, which has
    // its own message.
    EXPECT_FALSE(alone.err.contains("Problem with Contextor.Run")) << alone.err.constData();
}

}  // namespace
