// SSH tunnels for real: plink through a throw-away OpenSSH server to the demo
// server, the SSH2 form through a stand-in client that records its arguments
// and makes the forward, failures that end the connect at once, and the
// hand-off to a started program, down to a child linkor signing on with it.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

#include "DemoServerProcess.h"
#include "StandInPath.h"
#include "ThrowawaySshd.h"
#include "linkor/base/MFunStr.h"
#include "linkor/client/ChildProgram.h"
#include "linkor/client/SSHTunnel.h"
#include "linkor/client/TRPCLinkorReply.h"
#include "linkor/client/Trpcl.h"
#include "linkor/client/TunnelProgram.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/ServerProcedures.h"
#include "tests/support/ConnectOutcome.h"
#include "tests/support/EventLoopConnect.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/support/ScriptedSignonUserInterface.h"

using namespace ServerProcedure;
using DivisionAction = ScriptedSignonUserInterface::DivisionAction;

namespace {

const QString MachineKey = QStringLiteral("Software\\Mervo\\Linkor");
const QString Caption = QStringLiteral("Sample");
const QString SecureCaption = QStringLiteral("Sample (SSH Secure connection)");

// Listening on port 0 lets the system choose an unused port. The probe closes on return, so the
// number is free but not reserved and should be used soon. A failed listen gives 0.
int FreePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Creates the context only when it is not the current one, so repeated calls on one connection
// reuse it. If that fails, the error text is returned in place of the echo, and the caller's
// comparison then shows the reason.
QString Echo(TRPCLinkor& component, const QString& phrase) {
    if (component.CurrentContext() != ExampleContext && !component.CreateContext(ExampleContext)) {
        return QStringLiteral("no context: ") + component.RPCLError();
    }
    component.SetRemoteProcedure(ExampleEchoString);
    component.Param()[0]->SetPType(TParamType::literal);
    component.Param()[0]->SetValue(phrase);
    return component.strCall();
}

// An exitCode of -1 stands for a run that gave no exit code of its own, because it crashed or was
// killed at the time limit.
struct LinkorRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs linkor in a session of its own, so that it has no terminal to ask at.
LinkorRun RunLinkor(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess linkor;
    linkor.setProcessEnvironment(environment);
    // With the null device as input, a read meets end of file at once instead of waiting for
    // someone to type.
    linkor.setStandardInputFile(QProcess::nullDevice());
    // Runs in the child between fork and exec, where only async-signal-safe calls are allowed;
    // setsid is one.
    linkor.setChildProcessModifier([] { ::setsid(); });
    linkor.start(QStringLiteral(LINKOR_CLI_PATH), arguments);
    LinkorRun run;
    if (!linkor.waitForFinished(60000)) {
        linkor.kill();
        // Waits for the killed process to be reaped, so that the QProcess is not destroyed while
        // its program still runs.
        linkor.waitForFinished();
        run.err = QStringLiteral("linkor did not end within 60 s");
        return run;
    }
    // exitCode() means nothing after a crash, so the exit status is checked first.
    run.exitCode = linkor.exitStatus() == QProcess::NormalExit ? linkor.exitCode() : -1;
    run.out = QString::fromUtf8(linkor.readAllStandardOutput());
    run.err = QString::fromUtf8(linkor.readAllStandardError());
    return run;
}

// Starts from the environment as it is at the call, so a ScopedVariable in force then, such as
// HOME, reaches the child. The names removed are settings that could otherwise come from the
// machine running the tests.
QProcessEnvironment EnvironmentWithout(const QStringList& names) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : names) {
        environment.remove(name);
    }
    return environment;
}

// Signal 0 sends nothing and only checks that the process can be signalled. An ended child that
// has not been reaped still counts as present. The test for pid > 0 matters because QProcess
// reports 0 for a process that is not running, and kill(0, ...) would address the caller's own
// process group.
bool ProcessGone(qint64 pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0;
}

// Base for the tunnel tests, with a component ready to connect to the demo server. A test adds the
// security settings it needs, or builds a component of its own when it runs several cases.
class Tunnel : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        demo = std::make_unique<DemoServerProcess>();
        // A failed start is only stored here; SetUp then fails each test with the reason, before
        // its body runs.
        if (!demo->Start()) {
            demoError = demo->Error();
        }
    }
    static void TearDownTestSuite() { demo.reset(); }

    void SetUp() override {
        ASSERT_TRUE(demoError.isEmpty()) << qPrintable(demoError);
        owner.setProperty("windowTitle", Caption);
        component.SetServer(demo->Host());
        component.SetListenerPort(demo->Port());
        // Starts from no secure options, so a test gets a tunnel only by the options or properties
        // it sets itself.
        component.SetSecureOptionArguments({});
        component.SetAccessVerifyCodes(QStringLiteral("DEMO1;DEMOVER1!"));
    }
    // Ends a tunnel that a failed test left running, so that the next test does not find it still
    // recorded.
    void TearDown() override { TunnelProgram::Terminate(); }

    static std::unique_ptr<DemoServerProcess> demo;
    static QString demoError;
    RegistrySandbox registry;
    // plink keeps its stored host keys under the home directory.
    QTemporaryDir home;
    // Initialised from home, so it must be declared after it. HOME is thereby put back before the
    // directory is deleted.
    ScopedVariable homeVariable{"HOME", home.path().toLocal8Bit()};
    ScriptedSignonUserInterface ui;
    // Declared after ui, which it refers to, and before component, so the scripted prompts stay
    // installed for the component's whole life.
    ScopedSignonUserInterface installed{ui};
    QObject owner;
    // Last on purpose: it is given owner, whose windowTitle the tests watch, and it is destroyed
    // before owner and ui.
    TRPCLinkor component{&owner};
};

// PlinkTunnel inherits these same statics and fills them again through Tunnel::SetUpTestSuite.
// That works because the suites run one after the other, each with its own set-up and tear-down.
std::unique_ptr<DemoServerProcess> Tunnel::demo;
QString Tunnel::demoError;

// The SSH2 form: the stand-in answers the version test, makes the forward,
// and the connection runs through it.
TEST_F(Tunnel, Ssh2FormByVersionWithAForwardThatCarriesTheConnection) {
    const struct {
        const char* version;
        const char* serverPort;
        QStringList middle;
    } cases[] = {
        {"Reflection_15.0.1",
         "",
         {"-S", "-C", "-o", "TryEmptyPassword=yes", "-m", "hmac-sha512", "-o", "FipsMode=yes", "-o",
          "connectionReuse=no", "-o", "StrictHostKeyChecking=yes"}},
        {"Reflection_14.1",
         "2222",
         {"-S", "-o", "TryEmptyPassword=yes", "-m", "hmac-sha1", "-o", "FipsMode=yes", "-o",
          "connectionReuse=no", "-o", "StrictHostKeyChecking=yes", "-p", "2222"}},
        {"not a Reflection version",
         "",
         {"-S", "-C", "-o", "TryEmptyPassword=yes", "-m", "hmac-sha512", "-o", "FipsMode=yes", "-o",
          "connectionReuse=no", "-o", "StrictHostKeyChecking=yes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        StandInPath standIn({QStringLiteral("SSH2")});
        ScopedVariable version("LINKOR_STANDIN_VERSION", c.version);
        WriteRegistryString(RegistryRoot::LocalMachine, MachineKey, SSHServerPortSetting,
                            QString::fromLatin1(c.serverPort));
        TRPCLinkor fresh(&owner);
        fresh.SetServer(demo->Host());
        fresh.SetListenerPort(demo->Port());
        fresh.SetAccessVerifyCodes(QStringLiteral("DEMO1;DEMOVER1!"));
        const QString localPort = QString::number(FreePort());
        fresh.SetSecureOptionArguments({QStringLiteral("ssh"),
                                        QStringLiteral("sshport=") + localPort,
                                        QStringLiteral("SSHUSER=Tunnel.User")});

        ASSERT_FALSE(ConnectError(fresh)) << qPrintable(fresh.RPCLError());
        EXPECT_EQ(fresh.UseSecureConnection(), TSecure::secureAttachmate);
        EXPECT_EQ(fresh.IPsecSecurity(), 2);
        EXPECT_EQ(owner.property("windowTitle").toString(), SecureCaption);
        EXPECT_EQ(Echo(fresh, QStringLiteral("through SSH2")), QStringLiteral("through SSH2"));

        const QStringList expected =
            QStringList{"-L", localPort + ":127.0.0.1:" + QString::number(demo->Port())} +
            c.middle + QStringList{"Tunnel.User@127.0.0.1"};
        EXPECT_EQ(standIn.Runs(), (QStringList{"-V", expected.join(QStringLiteral(" | "))}));
        const qint64 pid = TunnelProgram::Process()->processId();
        fresh.SetConnected(false);
        EXPECT_TRUE(ProcessGone(pid));
        EXPECT_FALSE(TunnelProgram::Recorded());
        EXPECT_EQ(owner.property("windowTitle").toString(), Caption);
    }
}

// The tunnel is its connection's: another component's failed connect and its
// ordinary disconnect leave it running; it ends with its last user, and a
// plain connection afterwards is not called encrypted.
TEST_F(Tunnel, BelongsToItsConnectionAndEndsWithItsLastUser) {
    StandInPath standIn({QStringLiteral("SSH2")});
    ScopedVariable version("LINKOR_STANDIN_VERSION", "Reflection_15.0");
    component.SetSecureOptionArguments({QStringLiteral("ssh"),
                                        QStringLiteral("sshport=") + QString::number(FreePort()),
                                        QStringLiteral("SSHUSER=Tunnel.User")});
    ASSERT_FALSE(ConnectError(component)) << qPrintable(component.RPCLError());
    ASSERT_TRUE(TunnelProgram::Recorded(component.Socket()));
    const qint64 pid = TunnelProgram::Process()->processId();

    TRPCLinkor other;
    other.SetServer(demo->Host());
    other.SetSecureOptionArguments({});
    other.SetAccessVerifyCodes(QStringLiteral("DEMO1;DEMOVER1!"));
    other.SetListenerPort(FreePort());
    EXPECT_TRUE(ConnectError(other).has_value()) << "nothing listens there";
    other.SetListenerPort(demo->Port());
    ASSERT_FALSE(ConnectError(other)) << qPrintable(other.RPCLError());
    EXPECT_EQ(other.IPsecSecurity(), 0);
    other.SetConnected(false);

    EXPECT_TRUE(TunnelProgram::Recorded(component.Socket()));
    EXPECT_EQ(Echo(component, QStringLiteral("still through SSH2")),
              QStringLiteral("still through SSH2"));
    EXPECT_EQ(component.IPsecSecurity(), 2);
    component.SetConnected(false);
    EXPECT_TRUE(ProcessGone(pid));
    EXPECT_FALSE(TunnelProgram::Recorded());

    component.SetSecureOptionArguments({});
    component.SetUseSecureConnection(TSecure::secureNone);
    ASSERT_FALSE(ConnectError(component)) << qPrintable(component.RPCLError());
    EXPECT_EQ(component.IPsecSecurity(), 0) << "a plain connection again";
    EXPECT_EQ(owner.property("windowTitle").toString(), Caption);
}

// A user name left empty in its prompt leaves IPsecSecurity at 0; the port
// of the forward is the listener port when SSHPORT= is not given.
TEST_F(Tunnel, PromptedEmptyUserNameAndTheListenerPortAsLocalPort) {
    StandInPath standIn({QStringLiteral("SSH2")});
    ScopedVariable version("LINKOR_STANDIN_VERSION", "Reflection_15.0");
    const int listenerPort = FreePort();
    component.SetServer(QStringLiteral("srv"));
    component.SetListenerPort(listenerPort);
    component.SetUseSecureConnection(TSecure::secureAttachmate);
    component.SetIPsecSecurity(2);
    ui.SSHUserAnswers = {QString()};
    ScopedVariable exitAtOnce("LINKOR_STANDIN_EXIT", "0");

    const auto error = ConnectError(component);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(ui.WasShown(QStringLiteral("ssh user prompt")));
    EXPECT_EQ(component.IPsecSecurity(), 0);
    const QString port = QString::number(listenerPort);
    ASSERT_EQ(standIn.Runs().size(), 2);
    EXPECT_TRUE(standIn.Runs().at(1).startsWith(QStringLiteral("-L | %1:srv:%1 | ").arg(port)));
    EXPECT_TRUE(standIn.Runs().at(1).endsWith(QStringLiteral(" | @srv")));
}

// Failures of the tunnel go the component's failure route at once, with what
// the client said, and leave no tunnel program behind.
TEST_F(Tunnel, AClientThatCannotStartOrEndsAtOnceFailsTheConnect) {
    const struct {
        const char* name;
        TSecure secure;
        const char* exitCode;  // the stand-in ends with it; none: no client at all
        QString expected;
        const char* help = nullptr;  // what the stand-in plink offers
    } cases[] = {
        {"SSH2 missing", TSecure::secureAttachmate, nullptr, "SSH2 could not be started"},
        {"SSH2 ends", TSecure::secureAttachmate, "4",
         "SSH2 ended (exit code 4): stand-in ends at once"},
        {"plink ends", TSecure::securePlink, "1",
         "plink ended (exit code 1): stand-in ends at once"},
        {"plink without -pwfile", TSecure::securePlink, "1",
         "this plink cannot read its password from a file", "  -pw passw   login with password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInPath standIn(c.exitCode
                                ? QStringList{QStringLiteral("SSH2"), QStringLiteral("plink")}
                                : QStringList{});
        std::optional<ScopedVariable> exitAtOnce;
        if (c.exitCode != nullptr) {
            exitAtOnce.emplace("LINKOR_STANDIN_EXIT", c.exitCode);
        }
        std::optional<ScopedVariable> help;
        if (c.help != nullptr) {
            help.emplace("LINKOR_STANDIN_HELP", c.help);
        }
        std::optional<ScopedVariable> onlyStandIns;
        if (c.exitCode == nullptr) {
            onlyStandIns.emplace("PATH", QByteArray("/nonexistent"));
        }
        // By either road: writing Connected, or a connect through the event loop.
        for (const bool waits : {true, false}) {
            SCOPED_TRACE(waits ? "writing Connected" : "through the event loop");
            TRPCLinkor fresh(&owner);
            fresh.SetServer(demo->Host());
            fresh.SetListenerPort(demo->Port());
            fresh.SetUseSecureConnection(c.secure);
            fresh.SetSSHport(QString::number(FreePort()));
            fresh.SetSSHUser(QStringLiteral("someone"));
            fresh.SetSSHpw(QStringLiteral("pw"));
            std::optional<ConnectFailure> failure;
            if (waits) {
                if (const auto error = ConnectError(fresh)) {
                    failure = ConnectFailure{error->Code(), error->Message()};
                }
            } else {
                failure = ConnectWithoutWaiting(fresh, 30'000);
            }
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->code, SocketCode::ConnectionRefused);
            EXPECT_TRUE(failure->text.contains(c.expected)) << qPrintable(failure->text);
            EXPECT_EQ(fresh.RPCLError(), failure->text);
            EXPECT_FALSE(fresh.Connected());
            EXPECT_FALSE(fresh.IsConnecting());
            EXPECT_EQ(fresh.Socket(), 0);
            EXPECT_FALSE(TunnelProgram::Recorded());
            EXPECT_EQ(owner.property("windowTitle").toString(), Caption);
        }
    }
}

// The connect through the event loop opens the tunnel as writing Connected
// does (its start waits with the thread's events going), then the session
// through the forward.
TEST_F(Tunnel, AConnectThroughTheEventLoopGoesThroughTheTunnel) {
    StandInPath standIn({QStringLiteral("SSH2")});
    ScopedVariable version("LINKOR_STANDIN_VERSION", "Reflection_15.0");
    component.SetSecureOptionArguments({QStringLiteral("ssh"),
                                        QStringLiteral("sshport=") + QString::number(FreePort()),
                                        QStringLiteral("SSHUSER=Tunnel.User")});
    const std::optional<ConnectFailure> failure = ConnectWithoutWaiting(component, 30'000);
    ASSERT_FALSE(failure) << qPrintable(failure->text);
    EXPECT_TRUE(component.Connected());
    EXPECT_TRUE(TunnelProgram::Recorded(component.Socket()));
    EXPECT_EQ(component.IPsecSecurity(), 2);
    EXPECT_EQ(owner.property("windowTitle").toString(), SecureCaption);
    EXPECT_EQ(Echo(component, QStringLiteral("through SSH2")), QStringLiteral("through SSH2"));
    const qint64 pid = TunnelProgram::Process()->processId();
    component.SetConnected(false);
    EXPECT_TRUE(ProcessGone(pid));
    EXPECT_EQ(owner.property("windowTitle").toString(), Caption);
}

// Covers the two ways in which a failed connect does not throw: a handler that takes the failure,
// and semQuiet without a handler. In both the reason stays readable in RPCLError.
TEST_F(Tunnel, TunnelFailuresTakeTheHandlerOrStayQuiet) {
    StandInPath standIn({QStringLiteral("SSH2")});
    ScopedVariable exitAtOnce("LINKOR_STANDIN_EXIT", "1");
    component.SetUseSecureConnection(TSecure::secureAttachmate);
    component.SetSSHUser(QStringLiteral("someone"));
    component.SetSSHport(QString::number(FreePort()));
    int handled = 0;
    component.OnRPCLFailure = [&](TRPCLinkor&) { ++handled; };
    EXPECT_NO_THROW(component.SetConnected(true));
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(component.RPCLError().contains(QStringLiteral("SSH2 ended")));

    // The handler has to go first, so that the quiet setting alone keeps the second failure from
    // throwing.
    component.OnRPCLFailure = nullptr;
    component.SetShowErrorMsgs(TShowErrorMsgs::semQuiet);
    EXPECT_NO_THROW(component.SetConnected(true));
    EXPECT_TRUE(component.RPCLError().contains(QStringLiteral("SSH2 ended")));
    EXPECT_FALSE(component.Connected());
}

// Settings that cannot make a tunnel are refused before any client starts.
TEST_F(Tunnel, UnusableSettingsAreRefusedWithTheReason) {
    StandInPath standIn({QStringLiteral("SSH2")});
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const struct {
        QString port;
        QString user;
        QString server;
        QString expected;
    } cases[] = {
        {"70000", "u", "127.0.0.1", "port number from 1 to 65535, not \"70000\""},
        {"x", "u", "127.0.0.1", "not \"x\""},
        {QString::number(taken.serverPort()), "u", "127.0.0.1", "is in use"},
        {"", "-oProxyCommand=touch", "127.0.0.1", "SSH user name \"-oProxyCommand=touch\""},
        {"", "u", "-oProxyCommand=x", "server \"-oProxyCommand=x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.expected));
        TRPCLinkor fresh;
        fresh.SetServer(c.server);
        fresh.SetListenerPort(FreePort());
        fresh.SetUseSecureConnection(TSecure::secureAttachmate);
        fresh.SetSSHport(c.port);
        fresh.SetSSHUser(c.user);
        const auto error = ConnectError(fresh);
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->Message().contains(c.expected)) << qPrintable(error->Message());
    }
    EXPECT_TRUE(standIn.Runs().isEmpty());
}

// plink through a real OpenSSH server: the host key checked against the
// machine setting, the password handed over on a pipe.
class PlinkTunnel : public Tunnel {
  protected:
    static void SetUpTestSuite() {
        Tunnel::SetUpTestSuite();
        // A missing tool leads to a skip, while a server that is present but does not start leads
        // to a failure; hence whyNot and startError are kept apart. Without plink, that reason
        // replaces any earlier one, and sshd is not started.
        whyNot = ThrowawaySshd::WhyUnavailable();
        if (QStandardPaths::findExecutable(QStringLiteral("plink")).isEmpty()) {
            whyNot = QStringLiteral("no plink (package putty-tools)");
        }
        if (whyNot.isEmpty()) {
            sshd = std::make_unique<ThrowawaySshd>();
            if (!sshd->Start()) {
                startError = sshd->Error();
            }
        }
    }
    static void TearDownTestSuite() {
        sshd.reset();
        Tunnel::TearDownTestSuite();
    }
    void SetUp() override {
        if (!whyNot.isEmpty()) {
            // Returns from SetUp, and the test body is then not run. TearDown still is, with no
            // tunnel to end.
            GTEST_SKIP() << "SSH server tests skipped: " << qPrintable(whyNot);
        }
        ASSERT_TRUE(startError.isEmpty()) << qPrintable(startError);
        Tunnel::SetUp();
        // The sandbox belongs to the single test, so the throw-away server's key and port are
        // written anew each time.
        WriteRegistryString(RegistryRoot::LocalMachine, MachineKey, SSHHostKeySetting,
                            sshd->Fingerprint());
        WriteRegistryString(RegistryRoot::LocalMachine, MachineKey, SSHServerPortSetting,
                            QString::number(sshd->Port()));
        // Must follow Tunnel::SetUp, which clears the options.
        component.SetSecureOptionArguments(
            {QStringLiteral("PLINK"), QStringLiteral("SSHPORT=") + QString::number(FreePort())});
    }

    static std::unique_ptr<ThrowawaySshd> sshd;
    static QString whyNot;
    static QString startError;
};

std::unique_ptr<ThrowawaySshd> PlinkTunnel::sshd;
QString PlinkTunnel::whyNot;
QString PlinkTunnel::startError;

TEST_F(PlinkTunnel, ConnectSignOnEchoAndDisconnectEndsPlink) {
    ui.SSHUserAnswers = {sshd->User()};
    ui.PlinkPasswordAnswers = {sshd->Password()};
    ASSERT_FALSE(ConnectError(component)) << qPrintable(component.RPCLError());
    EXPECT_TRUE(ui.WasShown(QStringLiteral("ssh user prompt")));
    EXPECT_TRUE(ui.WasShown(QStringLiteral("plink password prompt")));
    EXPECT_EQ(component.IPsecSecurity(), 2);
    EXPECT_EQ(owner.property("windowTitle").toString(), SecureCaption);
    EXPECT_EQ(component.User()->Name(), QStringLiteral("LINKOR,DEMO"));
    EXPECT_EQ(Echo(component, QStringLiteral("through plink")), QStringLiteral("through plink"));

    QProcess* plink = TunnelProgram::Process();
    ASSERT_NE(plink, nullptr);
    EXPECT_FALSE(plink->arguments().join(QLatin1Char(' ')).contains(sshd->Password()));
    EXPECT_TRUE(plink->arguments().contains(sshd->Fingerprint()));
    const qint64 pid = plink->processId();
    component.SetConnected(false);
    EXPECT_TRUE(ProcessGone(pid));
    EXPECT_FALSE(TunnelProgram::Recorded());
    EXPECT_EQ(owner.property("windowTitle").toString(), Caption);

    // A connect again reads the options again, and needs no prompt: the
    // values are kept.
    ASSERT_FALSE(ConnectError(component)) << qPrintable(component.RPCLError());
    EXPECT_EQ(Echo(component, QStringLiteral("again")), QStringLiteral("again"));
    component.SetConnected(false);
}

// linkor through the tunnel: the options from its own command line, the
// password from the environment.
TEST_F(PlinkTunnel, LinkorCallsThroughTheTunnel) {
    // Without these two variables, server and port can come only from the command line under test.
    QProcessEnvironment environment = EnvironmentWithout({"LINKOR_SERVER", "LINKOR_PORT"});
    environment.insert(QStringLiteral("LINKOR_ACCESS_VERIFY"), QStringLiteral("DEMO1;DEMOVER1!"));
    const QStringList arguments = {"call",
                                   "--server",
                                   demo->Host(),
                                   "--port",
                                   QString::number(demo->Port()),
                                   "--ssh",
                                   "plink",
                                   "--ssh-port",
                                   QString::number(FreePort()),
                                   "--ssh-user",
                                   sshd->User(),
                                   "--context",
                                   ExampleContext,
                                   ExampleEchoString,
                                   "via linkor"};
    // Both rounds use the same local port from arguments, so the first linkor must have released
    // it by the time it ends. With the wrong password, plink's own words must reach linkor's error
    // output, with exit code 3.
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "right password" : "wrong password");
        environment.insert(QStringLiteral("LINKOR_SSH_PASSWORD"),
                           right ? sshd->Password() : QStringLiteral("not-it"));
        const LinkorRun run = RunLinkor(arguments, environment);
        if (right) {
            EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
            EXPECT_EQ(run.out, QStringLiteral("via linkor\n"));
        } else {
            EXPECT_EQ(run.exitCode, 3);
            EXPECT_TRUE(run.err.contains(QStringLiteral("Configured password was not accepted")))
                << qPrintable(run.err);
        }
    }
}

TEST_F(PlinkTunnel, WrongPasswordAndUnknownHostKeyFailWithPlinksReason) {
    const struct {
        const char* name;
        std::function<void(TRPCLinkor&)> spoil;
        QString expected;
    } cases[] = {
        {"wrong password", [](TRPCLinkor& c) { c.SetSSHpw(QStringLiteral("not-it")); },
         "Configured password was not accepted"},
        {"unknown host key",
         [](TRPCLinkor&) {
             WriteRegistryString(
                 RegistryRoot::LocalMachine, MachineKey, SSHHostKeySetting,
                 QStringLiteral("SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
         },
         "Host key not in manually configured list"},
        {"no host key known",
         [](TRPCLinkor&) {
             WriteRegistryString(RegistryRoot::LocalMachine, MachineKey, SSHHostKeySetting,
                                 QString());
         },
         "host key is not cached"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRPCLinkor fresh(&owner);
        fresh.SetServer(demo->Host());
        fresh.SetListenerPort(demo->Port());
        fresh.SetSecureOptionArguments(*component.SecureOptionArguments());
        fresh.SetSSHUser(sshd->User());
        fresh.SetSSHpw(sshd->Password());
        fresh.SetAccessVerifyCodes(QStringLiteral("DEMO1;DEMOVER1!"));
        c.spoil(fresh);
        const auto error = ConnectError(fresh);
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->Message().contains(c.expected, Qt::CaseInsensitive))
            << qPrintable(error->Message());
        EXPECT_FALSE(fresh.Connected());
        EXPECT_FALSE(TunnelProgram::Recorded());
        EXPECT_EQ(owner.property("windowTitle").toString(), Caption);
        WriteRegistryString(RegistryRoot::LocalMachine, MachineKey, SSHHostKeySetting,
                            sshd->Fingerprint());
    }
}

// The hand-off: a started program gets the server, the port, a fresh token
// and the division after its own arguments, and keeps running on its own.
TEST_F(Tunnel, StartChildProgramHandsOverServerPortTokenAndDivision) {
    component.SetAccessVerifyCodes(QStringLiteral("DIVS1;DIVSVER1!"));
    ui.DivisionScript.push_back({DivisionAction::Kind::Choose, QStringLiteral("(612) ANNEX")});
    ASSERT_FALSE(ConnectError(component)) << qPrintable(component.RPCLError());
    StandInPath standIn({QStringLiteral("recorder")});
    ScopedVariable exitAtOnce("LINKOR_STANDIN_EXIT", "0");

    QString error;
    ASSERT_TRUE(
        StartChildProgram(QStringLiteral("recorder 'first' \"two words\""), &component, error))
        << qPrintable(error);
    const QStringList runs = standIn.AwaitRuns(1);
    ASSERT_EQ(runs.size(), 1);
    const QStringList arguments = runs.first().split(QStringLiteral(" | "));
    ASSERT_EQ(arguments.size(), 6) << qPrintable(runs.first());
    EXPECT_EQ(arguments.mid(0, 4), (QStringList{"first", "two words", "s=127.0.0.1",
                                                "p=" + QString::number(demo->Port())}));
    EXPECT_TRUE(arguments.at(4).startsWith(QStringLiteral("h=")));
    EXPECT_GT(arguments.at(4).size(), 10);
    EXPECT_EQ(arguments.at(5), QStringLiteral("d=612"));
    EXPECT_EQ(component.RemoteProcedure(), GetToken);
    // The started program is no tunnel: the caption and a disconnect leave it be.
    EXPECT_FALSE(TunnelProgram::Recorded());

    ASSERT_TRUE(StartChildProgram(QStringLiteral("recorder"), nullptr, error));
    EXPECT_EQ(standIn.AwaitRuns(2).value(1), QString());
    EXPECT_FALSE(StartChildProgram(QStringLiteral("no-such-program-here"), nullptr, error));
    EXPECT_TRUE(error.contains(QStringLiteral("no-such-program-here"))) << qPrintable(error);
    EXPECT_FALSE(StartChildProgram(QStringLiteral("  "), nullptr, error));
    EXPECT_FALSE(StartChildProgram(QStringLiteral("recorder 'unclosed"), nullptr, error));
    EXPECT_TRUE(error.contains(QStringLiteral("single quote"))) << qPrintable(error);
}

// linkor started with the hand-off signs on with the token, in the division
// handed over, without codes; the token serves once.
TEST_F(Tunnel, AStartedLinkorSignsOnWithTheHandedOverToken) {
    component.SetAccessVerifyCodes(QStringLiteral("DIVS1;DIVSVER1!"));
    ui.DivisionScript.push_back(
        {DivisionAction::Kind::Choose, QStringLiteral("(500) MAIN CAMPUS")});
    ASSERT_FALSE(ConnectError(component)) << qPrintable(component.RPCLError());
    const QStringList call = {"call", "--context", ExampleContext, ExampleEchoString,
                              "handed over"};
    const QStringList handoff = HandoffArguments(component);
    const QProcessEnvironment environment =
        EnvironmentWithout({"LINKOR_ACCESS_VERIFY", "LINKOR_SERVER", "LINKOR_PORT"});

    const LinkorRun first = RunLinkor(call + handoff, environment);
    EXPECT_EQ(first.exitCode, 0) << qPrintable(first.err);
    EXPECT_EQ(first.out, QStringLiteral("handed over\n"));

    const LinkorRun again = RunLinkor(call + handoff, environment);
    EXPECT_EQ(again.exitCode, 4) << qPrintable(again.err);
    EXPECT_TRUE(again.err.contains(QStringLiteral("Sign-on was not completed")))
        << qPrintable(again.err);

    const LinkorRun broken =
        RunLinkor(call + QStringList{"s=127.0.0.1", "p=0", "h=x", "d=500"}, environment);
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_TRUE(broken.err.contains(QStringLiteral("a port from 1 to 65535")))
        << qPrintable(broken.err);
}

}  // namespace
