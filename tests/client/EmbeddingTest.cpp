// The component as a program of its own embeds it: settings it reads and
// leaves alone, failures of every kind on the one route, one failure per
// failed connect.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ScopedVariable.h"
#include "linkor/base/MFunStr.h"
#include "linkor/client/SharedContext.h"
#include "linkor/client/TRPCLinkorReply.h"
#include "linkor/client/Trpcl.h"
#include "linkor/context/TContextorControl.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ServerProcedures.h"
#include "tests/signon/Conversation.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/support/ScriptedSignonUserInterface.h"

using namespace ServerProcedure;

namespace {

// Drives the component in-process against scripted local servers and checks what its owner is left
// with: settings, error text, failure signals and connection state. The failure tests share a
// fixture that puts a component, a spy on its failure signal and a scripted user interface inside
// a sandboxed registry. A test scripts a Conversation, hands its port to the component, then
// connects or calls. A context manager whose operations throw supplies the failures that no server
// causes. Process-wide hooks such as the message handler and the contextor factory have to be put
// back within the test that installs them.
const QString MachineKey = QStringLiteral("Software\\Mervo\\Linkor");
const QString AppProc = QStringLiteral("APP PROC");
const QString DeadManager = QStringLiteral("The context manager at /run/linkor-context is gone.");

TEST(EmbeddedSettings, ReadingTheMachineSettingsWritesNothingSoAnAdministratorsValueIsSeen) {
#ifdef _WIN32
    GTEST_SKIP() << "the user's own overlay of the machine tree is the Linux settings files'; "
                    "Windows reads HKEY_LOCAL_MACHINE itself";
#endif
    RegistrySandbox user;
    QTemporaryDir machine;
    // The machine-wide directory starts out empty, so the first component finds no stored value
    // and must come up with its defaults, LINKORSERVER and 9200.
    const ScopedVariable machineDir(MachineRegistryDirectoryVariable, machine.path());
    {
        // The scope ends the component's life before the files are looked for, so a write made on
        // destruction would be caught as well as one made while reading.
        const TRPCLinkor firstStart;
        EXPECT_EQ(firstStart.Server(), QStringLiteral("LINKORSERVER"));
        EXPECT_EQ(firstStart.ListenerPort(), 9200);
    }
    // A default saved here would stand in front of whatever the administrator sets afterwards, and
    // the second half of the test would read LINKORSERVER again.
    EXPECT_FALSE(
        QFile::exists(QDir(user.Path()).filePath(QStringLiteral("HKEY_LOCAL_MACHINE.ini"))))
        << "the user's overlay holds only what the user wrote";
    EXPECT_FALSE(
        QFile::exists(QDir(machine.path()).filePath(QStringLiteral("HKEY_LOCAL_MACHINE.ini"))));

    {
        // The administrator writes the machine-wide tree itself.
        const ScopedVariable asAdministrator(RegistryDirectoryVariable, machine.path());
        // While the user's directory variable points at the machine directory, these writes land
        // in the machine-wide tree. The redirection ends with the scope, so the next component
        // reads as an ordinary user.
        WriteRegistryString(RegistryRoot::LocalMachine, MachineKey, QStringLiteral("Server"),
                            QStringLiteral("prod.example"));
        WriteRegistryString(RegistryRoot::LocalMachine, MachineKey, QStringLiteral("ListenerPort"),
                            QStringLiteral("9301"));
    }
    // The port was written as the text "9301" and has to come back as a number.
    const TRPCLinkor later;
    EXPECT_EQ(later.Server(), QStringLiteral("prod.example"));
    EXPECT_EQ(later.ListenerPort(), 9301);
}

// A shared-context manager that died: every operation fails.
class DeadContextor : public TContextorControl {
  public:
    void Run(const QString&, const QString&, bool, const QString&) override { Fail(); }
    void StartContextChange() override { Fail(); }
    void EndContextChange(bool, const IContextItemCollection&) override { Fail(); }
    IContextItemCollection CurrentContext() override {
        // Fail does not return, so the empty collection below is there only to satisfy the
        // signature.
        Fail();
        return {};
    }

  private:
    // Throws an exception type of the context manager's own, which lets the raise case tell that
    // the original exception reached the caller.
    [[noreturn]] static void Fail() { throw EContextorError(DeadManager); }
};

class EmbeddedFailures : public testing::Test {
  protected:
    void SetUp() override { component.SetServer(QStringLiteral("127.0.0.1")); }
    // Prepares a call with one literal parameter but sends nothing; the test decides when to call.
    void SetAppCall() {
        component.SetRemoteProcedure(AppProc);
        component.Param()[0]->SetPType(TParamType::literal);
        component.Param()[0]->SetValue(QStringLiteral("x"));
    }

    // Declaration order matters: the sandbox and the installed user interface exist before the
    // component and outlive it, and the spy comes last because it attaches to the finished
    // component.
    RegistrySandbox registry;
    ScriptedSignonUserInterface ui;
    ScopedSignonUserInterface installed{ui};
    TRPCLinkor component;
    QSignalSpy failed{&component, &TRPCLinkor::failed};
};

// Whatever route is chosen, a failure that is not the server's own (here the
// shared-context manager's) takes it like any other.
TEST_F(EmbeddedFailures, AFailureOfAnyKindTakesTheRouteChosen) {
    struct Case {
        const char* route;
        bool handler;
        TShowErrorMsgs show;
    };
    // The handler case also sets semRaise, which shows that a handler takes precedence and nothing
    // is thrown. Without a handler the show setting alone decides between silence and an
    // exception.
    for (const Case& c : {Case{"handler", true, TShowErrorMsgs::semRaise},
                          Case{"quiet", false, TShowErrorMsgs::semQuiet},
                          Case{"raise", false, TShowErrorMsgs::semRaise}}) {
        SCOPED_TRACE(c.route);
        // Component and spy serve all three passes, so signals from the pass before are dropped
        // first.
        failed.clear();
        Conversation server({});
        component.SetListenerPort(server.Port());
        DeadContextor contextor;
        component.SetContextor(&contextor);
        component.SetShowErrorMsgs(c.show);
        int handled = 0;
        // The previous pass's handler holds a reference to that pass's counter, which no longer
        // exists, so it is removed before anything can fail.
        component.OnRPCLFailure = nullptr;
        if (c.handler) {
            component.OnRPCLFailure = [&](TRPCLinkor&) { ++handled; };
        }
        if (c.show == TShowErrorMsgs::semRaise && !c.handler) {
            EXPECT_THROW(component.SetConnected(true), EContextorError);
        } else {
            EXPECT_NO_THROW(component.SetConnected(true));
            // The connect has failed, so the call has to try connecting again and fails the same
            // way. That makes two handled failures, one for the connect and one for the call.
            EXPECT_NO_THROW({
                SetAppCall();
                component.strCall();
            });
            EXPECT_EQ(handled, c.handler ? 2 : 0);
        }
        EXPECT_TRUE(component.RPCLError().startsWith(DeadManager))
            << qPrintable(component.RPCLError());
        // The raising pass makes one attempt and the others two, so the last signal is compared
        // instead of a fixed count.
        ASSERT_FALSE(failed.isEmpty());
        EXPECT_EQ(failed.last().at(0).toString(), component.RPCLError());
        EXPECT_FALSE(component.Connected());
        EXPECT_EQ(component.Socket(), 0);
        // The manager is a local of this pass; the component must let go of its address before the
        // pass ends.
        component.SetContextor(nullptr);
    }
}

TEST_F(EmbeddedFailures, ACancelledSignOnIsOneFailure) {
    const Exchange windowSetup{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0"}, {}};
    const Exchange intro{IntroMsg, {"Welcome"}, {}};
    // Both connections carry the same opening, so an attempt on a second connection also finds its
    // script.
    Conversation server =
        Conversation::OverConnections({{{windowSetup, intro}}, {{windowSetup, intro}}});
    component.SetListenerPort(server.Port());
    component.SetShowErrorMsgs(TShowErrorMsgs::semQuiet);
    ui.WindowScript = {{ScriptedSignonUserInterface::WindowAction::Kind::Cancel}};

    // Nothing connected beforehand, so CreateContext has to sign on first. The one Cancel
    // therefore ends both the connect and the context request, yet may be reported only once.
    EXPECT_FALSE(component.CreateContext(QStringLiteral("ZQR LINKOR EXAMPLE")));
    ASSERT_EQ(failed.count(), 1) << "one Cancel, one failure";
    EXPECT_TRUE(
        failed.at(0).at(0).toString().contains(QStringLiteral("User Cancelled Login Process")))
        << qPrintable(failed.at(0).at(0).toString());
    EXPECT_EQ(component.RPCLError(), failed.at(0).at(0).toString());
    EXPECT_EQ(ui.SignonWindowsShown, 1);
    EXPECT_TRUE(component.CurrentContext().isEmpty());
}

// A server that closes the connection is reported as that, not with the
// refusal another component's connect left behind, by a blocking call and by
// one through the event loop alike.
TEST_F(EmbeddedFailures, AServerClosingIsReportedWithItsOwnError) {
    for (const bool throughTheLoop : {false, true}) {
        SCOPED_TRACE(throughTheLoop ? "asyncCall" : "strCall");
        // The script covers the sign-on alone and then drops the connection, so the loss is met by
        // the first application call.
        Conversation closing(SilentSignOn(), Conversation::Ending::Drop);
        // Hides the fixture's component, giving each pass one with no earlier error or connection.
        TRPCLinkor component;
        component.SetServer(QStringLiteral("127.0.0.1"));
        component.SetListenerPort(closing.Port());
        component.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
        component.SetConnected(true);
        ASSERT_TRUE(component.Connected());

        // The inner server lives just long enough to be given a port. Once it is gone nothing
        // listens there, and a connect to that port is refused.
        int refusedPort = 0;
        {
            Conversation gone({});
            refusedPort = gone.Port();
        }
        TRPCLinkor other;
        other.SetServer(QStringLiteral("127.0.0.1"));
        other.SetListenerPort(refusedPort);
        other.SetShowErrorMsgs(TShowErrorMsgs::semQuiet);
        other.SetConnected(true);
        // Makes sure the other component really left a refusal behind; without it the final check
        // would prove nothing.
        ASSERT_TRUE(other.RPCLError().contains(QStringLiteral("WSAECONNREFUSED")));

        // Quiet from here on, so the failing call returns and its error text can be inspected.
        component.SetShowErrorMsgs(TShowErrorMsgs::semQuiet);
        component.SetRemoteProcedure(AppProc);
        component.Param()[0]->SetPType(TParamType::literal);
        component.Param()[0]->SetValue(QStringLiteral("x"));
        if (throughTheLoop) {
            std::unique_ptr<TRPCLinkorReply> reply(component.asyncCall());
            ASSERT_TRUE(QTest::qWaitFor([&reply] { return reply->isFinished(); }, 10'000));
            // 10054 is the Winsock number of WSAECONNRESET, the name looked for in the error text
            // below.
            EXPECT_EQ(reply->ErrorCode(), 10054) << qPrintable(reply->ErrorText());
        } else {
            component.strCall();
        }
        EXPECT_TRUE(component.RPCLError().contains(QStringLiteral("WSAECONNRESET")))
            << qPrintable(component.RPCLError());
        EXPECT_FALSE(component.Connected());
    }
}

// Switched on, the shared context's diagnostics say what the manager
// answered behind "Problem with Contextor.Run".
TEST_F(EmbeddedFailures, TheContextCategoryGivesTheManagersReason) {
    // Static because a message handler is a plain function pointer and its lambda cannot capture;
    // cleared because the list survives when the test is repeated in one process.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext& context, const QString& text) {
            if (QLatin1String(context.category) == QLatin1String("linkor.context")) {
                logged << text;
            }
        });
    QLoggingCategory::setFilterRules(QStringLiteral("linkor.context.info=true"));
    // Managers made through the factory fail too, not just the one handed to the component below.
    const ContextorFactory before =
        InstallContextorFactory([] { return std::make_unique<DeadContextor>(); });

    // The script goes on to the context call because a dead manager must not stop the sign-on. The
    // vault reply contains "pass", the word the last check looks for in the log.
    Conversation server({{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0"}},
                         {AvCode, {"42", "0", "0", ""}},
                         {GetUserInfo, UserDetails()},
                         {GetLinkorInfo, {"0"}},
                         {GetCcowToken, {"TOKEN", "LOGON"}},
                         {CcowVaultParam, {"pass", "code"}},
                         {CreateContext, {"1"}}});
    component.SetListenerPort(server.Port());
    component.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
    DeadContextor contextor;
    component.SetContextor(&contextor);
    component.SetConnected(true);

    // Everything process-wide is restored before the first assertion that could leave the test
    // early, including the shared token, which would otherwise carry over into later tests.
    InstallContextorFactory(before);
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    SharedContextToken().clear();
    EXPECT_TRUE(component.Connected()) << qPrintable(server.Trace().join(u','));
    EXPECT_TRUE(ui.WasShown(QStringLiteral("message: Problem with Contextor.Run")));
    ASSERT_EQ(logged.size(), 1) << qPrintable(server.Trace().join(u','));
    EXPECT_TRUE(logged.first().contains(DeadManager)) << qPrintable(logged.first());
    EXPECT_FALSE(logged.first().contains(QStringLiteral("pass"))) << "no passcode in the log";
}

}  // namespace
