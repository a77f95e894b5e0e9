// The first start makes the database whole or not at all: whatever ends it
// early, the next start with the seed gives a server users can sign on to.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "DemoServerProcess.h"
#include "WinsockSession.h"

namespace {

constexpr int ProcessLimitMs = 30000;

class FirstStart : public testing::Test {
  protected:
    QString DatabasePath() const { return directory_.filePath("qvn-sample-server.db"); }

    // Starts the server on the test's database and ends it as `end` says.
    void StartAndEnd(const std::function<void(QProcess&)>& end) {
        QProcess process;
        process.start(DemoServerProcess::ExecutablePath(),
                      {"--listen", "127.0.0.1:0", "--db", DatabasePath(), "--seed",
                       DemoServerProcess::SeedPath(DemoServerProcess::Seed::Authenticating)});
        ASSERT_TRUE(process.waitForStarted(ProcessLimitMs));
        end(process);
        ASSERT_TRUE(process.waitForFinished(ProcessLimitMs));
    }

    // The next start with the seed serves the seeded users.
    void ExpectUsableAfterRestart(const char* what) {
        DemoServerProcess server;
        DemoServerProcess::Options options;
        options.databaseDirectory = directory_.path();
        ASSERT_TRUE(server.Start(options)) << what << ": " << server.Error().toStdString();
        WinsockSession session(server.Host(), server.Port());
        EXPECT_EQ(session.SignOn("DEMO1", "DEMOVER1!").lines.value(0), "101") << what;
    }

    QTemporaryDir directory_;
};

// Ends the process `ms` into its start: the wait ends early only when the
// process has ended by itself.
void EndAfter(QProcess& process, int ms, int signal) {
    if (!process.waitForFinished(ms)) {
        ::kill(static_cast<pid_t>(process.processId()), signal);
    }
}

TEST_F(FirstStart, AKillOrSigtermAtAnyPointOfTheFirstStartLeavesNothingHalfMade) {
    struct Case {
        int ms;
        int signal;
    };
    const Case cases[] = {{0, SIGKILL},   {50, SIGKILL},  {100, SIGKILL}, {150, SIGKILL},
                          {200, SIGKILL}, {300, SIGKILL}, {0, SIGTERM},   {80, SIGTERM}};
    for (const Case& c : cases) {
        const std::string what = std::string(c.signal == SIGKILL ? "SIGKILL" : "SIGTERM") +
                                 " after " + std::to_string(c.ms) + " ms";
        StartAndEnd([&c](QProcess& process) { EndAfter(process, c.ms, c.signal); });
        ExpectUsableAfterRestart(what.c_str());
        for (const char* suffix : {"", "-wal", "-shm"}) {
            QFile::remove(DatabasePath() + QLatin1String(suffix));
        }
    }
}

TEST_F(FirstStart, ASeedWithAnErrorThenTheCorrectedSeedGivesAUsableServer) {
    QFile good(DemoServerProcess::SeedPath(DemoServerProcess::Seed::Authenticating));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray text = good.readAll();
    const QString brokenPath = directory_.filePath("broken.json");
    QFile broken(brokenPath);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(text.left(text.size() / 2));
    broken.close();

    DemoServerProcess server;
    DemoServerProcess::Options options;
    options.databaseDirectory = directory_.path();
    options.seedFile = brokenPath;
    EXPECT_FALSE(server.Start(options));
    EXPECT_TRUE(server.Error().contains("not a JSON object")) << server.Error().toStdString();
    ExpectUsableAfterRestart("after a broken seed");
}

}  // namespace
