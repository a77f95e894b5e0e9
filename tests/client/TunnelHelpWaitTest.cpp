// A plink that never answers its --help: the connect waits for it no longer
// than the component's time limit, and the program's own timers (its windows'
// painting) go on firing on the same thread meanwhile.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>
#include <optional>

#include "StandInPath.h"
#include "linkor/client/Trpcl.h"
#include "linkor/client/TunnelProgram.h"
#include "linkor/wire/ELinkorError.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/support/ScriptedSignonUserInterface.h"
#include "tests/support/ShortTimeLimit.h"

namespace {

constexpr int LimitSeconds = 2;
constexpr int TickMs = 50;
// Time beyond the limit for killing the client and giving up.
constexpr qint64 SlackMs = 3000;

int FreePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

TEST(TunnelHelpWait, EndsAtTheTimeLimitWithAMessageWhileTimersFire) {
    RegistrySandbox registry;
    ScriptedSignonUserInterface ui;
    ScopedSignonUserInterface installed{ui};
    StandInPath standIn({QStringLiteral("plink")});
    ScopedVariable hangs("LINKOR_STANDIN_HELP_HANGS", "1");

    TRPCLinkor component;
    component.SetServer(QStringLiteral("127.0.0.1"));
    component.SetListenerPort(FreePort());
    component.SetUseSecureConnection(TSecure::securePlink);
    component.SetSSHport(QString::number(FreePort()));
    component.SetSSHUser(QStringLiteral("someone"));
    // With a password the client is first asked whether it reads it from a file.
    component.SetSSHpw(QStringLiteral("pw"));
    ShortTimeLimit::Set(component, LimitSeconds);

    int ticks = 0;
    QTimer painter;
    QObject::connect(&painter, &QTimer::timeout, [&ticks] { ++ticks; });
    painter.start(TickMs);

    QElapsedTimer clock;
    clock.start();
    std::optional<ELinkorError> failure;
    try {
        component.SetConnected(true);
    } catch (const ELinkorError& error) {
        failure = error;
    }
    const qint64 elapsed = clock.elapsed();

    ASSERT_TRUE(failure.has_value()) << "the connect went on without the client's answer";
    EXPECT_TRUE(failure->Message().contains(
        QStringLiteral("--help did not answer within %1 s.").arg(LimitSeconds)))
        << qPrintable(failure->Message());
    EXPECT_EQ(component.RPCLError(), failure->Message());
    EXPECT_FALSE(component.Connected());
    EXPECT_FALSE(TunnelProgram::Recorded());
    EXPECT_EQ(standIn.Runs(), QStringList{QStringLiteral("--help")});

    EXPECT_GE(elapsed, LimitSeconds * 1000 - TickMs) << "gave up before the time limit";
    EXPECT_LT(elapsed, LimitSeconds * 1000 + SlackMs) << "waited past the time limit";
    // A wait that blocked the thread would leave the timer at one late tick.
    EXPECT_GE(ticks, LimitSeconds * 1000 / TickMs / 4) << "timers stood still during the wait";
}

}  // namespace
