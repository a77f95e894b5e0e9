// The component and the sign-on against the real demo server: each road with
// the seeded demo users, divisions, the visitor phrase across two servers, and
// the shared connection of the context call.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "DemoServerProcess.h"
#include "linkor/client/SharedConnections.h"
#include "linkor/client/TRPCLinkorReply.h"
#include "linkor/client/Trpcl.h"
#include "linkor/util/ZQRHash.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/ServerProcedures.h"
#include "tests/support/CapturedTrace.h"
#include "tests/support/ConnectOutcome.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/support/ScriptedSignonUserInterface.h"
#include "tests/support/TimerTicks.h"

using namespace ServerProcedure;
using WindowAction = ScriptedSignonUserInterface::WindowAction;
using DivisionAction = ScriptedSignonUserInterface::DivisionAction;
using VerifyAction = ScriptedSignonUserInterface::VerifyCodeAction;

namespace {

// Runs the component against two real demo servers, one that authenticates and one remote, started
// once and shared by the whole suite. Each test has its own registry sandbox, scripted user
// interface and component aimed at the authenticating server. It sets codes, a handle or a phrase
// and queues the user's answers before connecting, because the sign-on consumes them on the way.
// State kept by the servers outlives a test, so the order of tests can matter. A helper near the
// end extracts quoted texts from a wire trace for the search for secrets.
class EndToEnd : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        servers = std::make_unique<DemoServerPair>();
        if (!servers->Start()) {
            // The suite is set up once, outside any single test, so the reason is kept and
            // reported by SetUp in each test.
            startError = servers->Error();
        }
    }
    static void TearDownTestSuite() { servers.reset(); }
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test goes on to use servers
        // that did not start.
        ASSERT_TRUE(startError.isEmpty()) << qPrintable(startError);
        Aim(component, servers->authenticating);
    }

    static void Aim(TRPCLinkor& c, const DemoServerProcess& server) {
        c.SetServer(server.Host());
        c.SetListenerPort(server.Port());
    }

    // Sends the phrase as the single literal and returns what the server gives back. The tests
    // call it once CreateContext has succeeded with the example context.
    QString Echo(TRPCLinkor& c, const QString& phrase) {
        c.SetRemoteProcedure(ExampleEchoString);
        c.Param()[0]->SetPType(TParamType::literal);
        c.Param()[0]->SetValue(phrase);
        return c.strCall();
    }

    static std::unique_ptr<DemoServerPair> servers;
    static QString startError;
    // The sandbox and user interface come before the component so that they are in place when it
    // is built and still there when it is destroyed.
    RegistrySandbox registry;
    ScriptedSignonUserInterface ui;
    ScopedSignonUserInterface installed{ui};
    TRPCLinkor component;
};

std::unique_ptr<DemoServerPair> EndToEnd::servers;
QString EndToEnd::startError;

TEST_F(EndToEnd, CodePairSignsOnAndEchoesInTheExampleContext) {
    component.SetAccessVerifyCodes(QStringLiteral("DEMO1;DEMOVER1!"));
    // ConnectError yields the error of a failed connect and is empty on success, so a false value
    // means signed on.
    ASSERT_FALSE(ConnectError(component)) << qPrintable(component.RPCLError());
    EXPECT_EQ(component.User()->Name(), QStringLiteral("LINKOR,DEMO"));
    EXPECT_EQ(component.LogIn()->DUZ(), QStringLiteral("101"));
    EXPECT_EQ(component.LogIn()->DomainName(), QStringLiteral("AUTH.QVN.SAMPLE"));
    EXPECT_EQ(component.KeepAliveInterval(), 90000);
    EXPECT_EQ(component.IPprotocol(), 4);
    EXPECT_EQ(ui.SignonWindowsShown, 0);

    ASSERT_TRUE(component.CreateContext(ExampleContext)) << qPrintable(component.RPCLError());
    EXPECT_EQ(component.CurrentContext(), ExampleContext);
    // One user on the socket: the component holds its connection alone.
    EXPECT_EQ(SharedConnections::UsersOf(component.Socket()), 1);
    EXPECT_EQ(Echo(component, QStringLiteral("Hello")), QStringLiteral("Hello"));
    // A refused context also clears the current one; the component does not fall back to the
    // example context it had before.
    EXPECT_FALSE(component.CreateContext(QStringLiteral("QVN RESTRICTED EXAMPLE")));
    EXPECT_TRUE(component.CurrentContext().isEmpty());

    // A pulse leaves the call state as it was.
    component.SetRemoteProcedure(QStringLiteral("APP PROC"));
    component.SendPulse();
    EXPECT_EQ(component.RemoteProcedure(), QStringLiteral("APP PROC"));
    EXPECT_TRUE(component.Connected());
}

TEST_F(EndToEnd, RefusedCodesFallBackToTheWindowWhereTheUserTypesTheRightOnes) {
    component.SetAccessVerifyCodes(QStringLiteral("DEMO1;WRONGVER1!"));
    // The refused pair from the settings opens the window. Its first entry is refused as well and
    // the second accepted, all in the same window, hence one window shown below.
    ui.WindowScript.push_back(ScriptedSignonUserInterface::Ok("DEMO1", "WRONGVER2!"));
    ui.WindowScript.push_back(ScriptedSignonUserInterface::Ok("DEMO1", "DEMOVER1!"));
    ASSERT_FALSE(ConnectError(component)) << qPrintable(component.RPCLError());
    EXPECT_EQ(ui.SignonWindowsShown, 1);
    EXPECT_TRUE(ui.WasShown(QStringLiteral("intro: Welcome to the Qvn Sample Server")));
    EXPECT_TRUE(ui.WasShown(QStringLiteral("labels: QVN-AUTH|QVNA|AUTH|")));
    EXPECT_TRUE(ui.WasShown(QStringLiteral("error: ")));
    EXPECT_EQ(component.User()->DUZ(), QStringLiteral("101"));
}

TEST_F(EndToEnd, RefusalsEndInSignOnNotCompletedWithTheirReason) {
    // With a pair set, the silent attempt fails first and closing the window leaves that refusal
    // as the reason. With no codes there is no earlier refusal, and Cancel supplies the reason
    // itself.
    const struct {
        QString codes;
        WindowAction window;
        QString reason;
    } cases[] = {
        {"DEMO1;WRONGVER1!", {WindowAction::Kind::Close}, "Invalid Access/Verify Codes"},
        {"EXPIRED1;OLDVER1!", {WindowAction::Kind::Close}, "Expired Verify Code"},
        {"", {WindowAction::Kind::Cancel}, "User Cancelled Login Process"},
    };
    for (const auto& c : cases) {
        // A new component for each case, so an error or setting from the previous one cannot
        // satisfy the checks.
        TRPCLinkor fresh;
        Aim(fresh, servers->authenticating);
        fresh.SetAccessVerifyCodes(c.codes);
        ui.WindowScript = {c.window};
        const auto error = ConnectError(fresh);
        ASSERT_TRUE(error.has_value()) << qPrintable(c.codes);
        EXPECT_EQ(error->Code(), LinkorCode::SignOnNotCompleted);
        // The component's text is the error's message, a line break and the reason, so the third
        // case ends in "User Cancelled Login Process" on a line of its own.
        EXPECT_EQ(fresh.RPCLError(), error->Message() + QLatin1Char('\n') + c.reason);
        EXPECT_FALSE(fresh.Connected());
        EXPECT_EQ(fresh.Socket(), 0);
    }
}

TEST_F(EndToEnd, ForcedVerifyCodeChangeInTheWindow) {
    // This sign-on replaces the verify code of EXPIRED1 on the shared server. The refusal test
    // above still needs OLDVER1! to be accepted as expired, so it has to run before this one.
    ui.WindowScript.push_back(ScriptedSignonUserInterface::Ok("EXPIRED1", "OLDVER1!"));
    // The new code and its repetition differ, 77 against 78, so this attempt is turned down and
    // the next entry in the script, where both agree, makes the change.
    ui.VerifyCodeScript.push_back({VerifyAction::Kind::Ok, {"", "NEWVER77!", "NEWVER78!"}});
    ui.VerifyCodeScript.push_back({VerifyAction::Kind::Ok, {"", "NEWVER77!", "NEWVER77!"}});
    ASSERT_FALSE(ConnectError(component)) << qPrintable(component.RPCLError());
    EXPECT_TRUE(ui.WasShown(QStringLiteral("warning: You must change your VERIFY CODE")));
    EXPECT_TRUE(ui.WasShown(QStringLiteral("message: Your VERIFY CODE has been changed")));
    EXPECT_EQ(component.User()->DUZ(), QStringLiteral("103"));
}

TEST_F(EndToEnd, DivisionChosenThroughTheUserInterface) {
    component.SetAccessVerifyCodes(QStringLiteral("DIVS1;DIVSVER1!"));
    // The choice names the full label as listed; the user's record then carries just the station
    // number, 45.
    ui.DivisionScript.push_back({DivisionAction::Kind::Choose, QStringLiteral("(45) CLINIC")});
    ASSERT_FALSE(ConnectError(component)) << qPrintable(component.RPCLError());
    EXPECT_TRUE(ui.WasShown(
        QStringLiteral("divisions: (45) CLINIC|(500) MAIN CAMPUS|(612) ANNEX default 2")));
    EXPECT_EQ(component.User()->Division(), QStringLiteral("45"));
}

// An application handle from "KMV GET TOKEN" signs a second component on;
// its preset division is applied, or its absence fails the silent road.
TEST_F(EndToEnd, ApplicationHandleWithAndWithoutAPresetDivision) {
    component.SetAccessVerifyCodes(QStringLiteral("DIVS1;DIVSVER1!"));
    ui.DivisionScript.push_back({DivisionAction::Kind::ChooseDefault});
    ASSERT_FALSE(ConnectError(component)) << qPrintable(component.RPCLError());
    for (const QString& division : {QStringLiteral("500"), QString()}) {
        // The first component stays signed on throughout and fetches a handle for each pass, so
        // neither pass relies on one that was already used.
        component.SetRemoteProcedure(GetToken);
        component.Call();
        ASSERT_FALSE(component.Results().isEmpty());
        TRPCLinkor second;
        Aim(second, servers->authenticating);
        // Turned off so that the sign-on goes by the mode and handle set on LogIn().
        second.SetKernelLogIn(false);
        second.LogIn()->SetMode(TLoginMode::lmAppHandle);
        second.LogIn()->SetLogInHandle(component.Results().at(0));
        second.LogIn()->SetDivision(division);
        // Needed by the pass without a division: its silent road fails and falls back to the
        // window, which must be closed for the connect to end. The pass with 500 does not get that
        // far.
        ui.WindowScript = {{WindowAction::Kind::Close}};
        const auto error = ConnectError(second);
        if (division.isEmpty()) {
            ASSERT_TRUE(error.has_value());
            // The reason is the one from the silent road, not one for the closed window.
            EXPECT_TRUE(second.RPCLError().endsWith(QStringLiteral("\nNo Division Selected")));
        } else {
            ASSERT_FALSE(error) << qPrintable(second.RPCLError());
            EXPECT_EQ(second.User()->Name(), QStringLiteral("SAMPLE,THREE DIVISIONS"));
            EXPECT_EQ(second.User()->Division(), QStringLiteral("500"));
        }
    }
}

// The silent roads signed on through the event loop reach what the blocking
// connect reaches: the same user, division, domain, keep-alive and context.
TEST_F(EndToEnd, TheSilentRoadsSignOnThroughTheEventLoopAsTheyDoBlocking) {
    // The fixture's component signs on first and stays connected, because it is the source of the
    // application handles used below.
    component.SetAccessVerifyCodes(QStringLiteral("DIVS1;DIVSVER1!"));
    ui.DivisionScript.push_back({DivisionAction::Kind::ChooseDefault});
    ASSERT_FALSE(ConnectError(component)) << qPrintable(component.RPCLError());
    // Asks the server for a handle at each call. An empty result list yields an empty string here,
    // which would show up as a failed sign-on.
    const auto handle = [this] {
        component.SetRemoteProcedure(GetToken);
        component.Call();
        return component.Results().value(0);
    };
    // std::function gives the two lambdas a common type; the second needs the handle source and so
    // captures it.
    const std::function<void(TRPCLinkor&)> roads[] = {
        [](TRPCLinkor& c) { c.SetAccessVerifyCodes(QStringLiteral("DEMO1;DEMOVER1!")); },
        [&handle](TRPCLinkor& c) {
            c.SetKernelLogIn(false);
            c.LogIn()->SetMode(TLoginMode::lmAppHandle);
            // Runs once for the blocking component and once for the other, so each signs on with a
            // handle of its own.
            c.LogIn()->SetLogInHandle(handle());
            // A preset division spares this road the division question, for which no answer is
            // left in the script.
            c.LogIn()->SetDivision(QStringLiteral("500"));
        },
    };
    for (const auto& road : roads) {
        TRPCLinkor blocking;
        TRPCLinkor eventLoop;
        for (TRPCLinkor* c : {&blocking, &eventLoop}) {
            Aim(*c, servers->authenticating);
            road(*c);
        }
        ASSERT_FALSE(ConnectError(blocking)) << qPrintable(blocking.RPCLError());
        // Attached before the connect starts, so that the calls made during the sign-on are
        // counted from the first.
        QSignalSpy callFinished(&eventLoop, &TRPCLinkor::callFinished);
        TRPCLinkorReply* reply = eventLoop.asyncConnect();
        // The sign-on advances only as the event loop turns, so right after asyncConnect the
        // component cannot be connected yet.
        EXPECT_FALSE(eventLoop.Connected());
        ASSERT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10'000));
        ASSERT_TRUE(reply->ErrorText().isEmpty()) << qPrintable(reply->ErrorText());
        EXPECT_TRUE(eventLoop.Connected());
        EXPECT_EQ(ui.SignonWindowsShown, 0);
        // Set-up, validation, divisions (unless one was preset), details,
        // server information, context.
        EXPECT_GE(callFinished.count(), 5);
        // The blocking component is the yardstick: its values are compared instead of literals, so
        // the same checks serve both roads and both users.
        EXPECT_EQ(eventLoop.LogIn()->DUZ(), blocking.LogIn()->DUZ());
        EXPECT_EQ(eventLoop.LogIn()->DomainName(), blocking.LogIn()->DomainName());
        EXPECT_EQ(eventLoop.User()->Name(), blocking.User()->Name());
        EXPECT_EQ(eventLoop.User()->Division(), blocking.User()->Division());
        EXPECT_EQ(eventLoop.User()->Title(), blocking.User()->Title());
        EXPECT_EQ(eventLoop.KeepAliveInterval(), blocking.KeepAliveInterval());
        EXPECT_EQ(eventLoop.CurrentContext(), blocking.CurrentContext());
        // The connection serves the program's calls afterwards.
        ASSERT_TRUE(eventLoop.CreateContext(ExampleContext)) << qPrintable(eventLoop.RPCLError());
        EXPECT_EQ(Echo(eventLoop, QStringLiteral("after")), QStringLiteral("after"));
    }
}

// Refused codes fall back to the window by the same road, and the connect
// fails once with the reason.
TEST_F(EndToEnd, ARefusalOfTheSilentRoadThroughTheEventLoopReportsOnce) {
    component.SetAccessVerifyCodes(QStringLiteral("DEMO1;WRONGVER1!"));
    ui.WindowScript = {{WindowAction::Kind::Close}};
    QSignalSpy componentFailed(&component, &TRPCLinkor::failed);
    TRPCLinkorReply* reply = component.asyncConnect();
    // Attaching after asyncConnect is early enough, since the outcome is delivered only once the
    // loop runs.
    QSignalSpy replyFailed(reply, &TRPCLinkorReply::failed);
    ASSERT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10'000));
    // Lets the loop turn once more after the reply has finished, so that a second report still
    // queued would arrive before the signals are counted.
    ASSERT_TRUE(EventLoopTurned(10'000));
    EXPECT_EQ(replyFailed.count(), 1);
    EXPECT_EQ(componentFailed.count(), 1);
    EXPECT_EQ(reply->ErrorCode(), LinkorCode::SignOnNotCompleted);
    EXPECT_TRUE(component.RPCLError().endsWith(QStringLiteral("\nInvalid Access/Verify Codes")))
        << qPrintable(component.RPCLError());
    EXPECT_EQ(ui.SignonWindowsShown, 1);
    EXPECT_FALSE(component.Connected());
    EXPECT_FALSE(component.IsConnecting());
    EXPECT_EQ(component.Socket(), 0);
}

TEST_F(EndToEnd, VisitorSignsOnAtTheRemoteServerWithThePhrase) {
    component.SetAccessVerifyCodes(QStringLiteral("DEMO1;DEMOVER1!"));
    // No explicit connect: Call signs on by itself with the codes just set.
    component.SetRemoteProcedure(SetVisitor);
    component.Call();
    ASSERT_EQ(component.Results().size(), 1) << qPrintable(component.RPCLError());
    const QString token = component.Results().at(0);
    // The component leaves the first server before the visit, so the token has to hold without the
    // session that asked for it.
    component.SetConnected(false);

    TRPCLinkor visitor;
    Aim(visitor, servers->remote);
    // The phrase and the token travel as one value joined by a caret. The stranger below sends the
    // same phrase with a made-up token, so the token alone makes the difference.
    visitor.SetSecurityPhrase(QStringLiteral("Owls over Rome^") + token);
    ASSERT_FALSE(ConnectError(visitor)) << qPrintable(visitor.RPCLError());
    EXPECT_EQ(ui.SignonWindowsShown, 0);
    EXPECT_EQ(visitor.LogIn()->DomainName(), QStringLiteral("REMOTE.QVN.SAMPLE"));
    ASSERT_TRUE(visitor.CreateContext(ExampleContext)) << qPrintable(visitor.RPCLError());
    EXPECT_EQ(Echo(visitor, QStringLiteral("visiting")), QStringLiteral("visiting"));

    TRPCLinkor stranger;
    Aim(stranger, servers->remote);
    stranger.SetSecurityPhrase(QStringLiteral("Owls over Rome^not-a-token"));
    // A refused phrase falls back to the window, and Cancel is what lets this connect end.
    ui.WindowScript = {{WindowAction::Kind::Cancel}};
    const auto error = ConnectError(stranger);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Code(), LinkorCode::SignOnNotCompleted);
}

// The quoted texts of a trace, unescaped.
QStringList QuotedTexts(const QString& trace) {
    // Takes either a plain character or a backslash with the character after it, so an escaped
    // quote does not end the text: "a\"b" is matched as one text and not cut at the middle quote.
    static const QRegularExpression quoted(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    static const QRegularExpression escape(QStringLiteral(R"re(\\(x[0-9a-f]{2}|.))re"));
    QStringList texts;
    for (const QRegularExpressionMatch& match : quoted.globalMatch(trace)) {
        QString text = match.captured(1);
        text.replace(escape, QStringLiteral("\\1"));
        QString plain;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()) {
                ++i;
            }
            plain += text.at(i);
        }
        texts.append(plain);
    }
    return texts;
}

TEST_F(EndToEnd, TheWireTraceOfWholeSignOnsHoldsNoSecret) {
    CapturedTrace trace;
    // Switched on before the first connect, so that the refused pair is traced along with the
    // accepted one.
    trace.SwitchOn();
    // Codes in the window, after a refused pair from the settings. (The demo
    // server's introduction names the codes of its first demo user, so this
    // test signs on as another.)
    component.SetAccessVerifyCodes(QStringLiteral("DIVS1;WRONGVER1!"));
    // The window sign-on sends its codes by another path than the settings do, and both paths end
    // up in the same trace.
    ui.WindowScript.push_back(ScriptedSignonUserInterface::Ok("DIVS1", "DIVSVER1!"));
    ui.DivisionScript.push_back({DivisionAction::Kind::ChooseDefault});
    ASSERT_FALSE(ConnectError(component)) << qPrintable(component.RPCLError());
    ASSERT_TRUE(component.CreateContext(ExampleContext)) << qPrintable(component.RPCLError());
    component.SetRemoteProcedure(GetToken);
    component.Call();
    // Kept as a secret to search for: whoever holds this handle can sign on as the user, as the
    // application handle test does.
    const QString handOff = component.Results().value(0);
    component.SetRemoteProcedure(SetVisitor);
    component.Call();
    const QString visitorToken = component.Results().value(0);
    // Ends the first session while tracing is still on, so its closing exchange is searched too.
    component.SetConnected(false);

    TRPCLinkor visitor;
    Aim(visitor, servers->remote);
    visitor.SetSecurityPhrase(QStringLiteral("Owls over Rome^") + visitorToken);
    ASSERT_FALSE(ConnectError(visitor)) << qPrintable(visitor.RPCLError());
    visitor.SetConnected(false);
    // Both sessions are closed by now, so the trace covers them from connect to disconnect.
    trace.SwitchOff();

    // An empty string is contained in every text, so a missing token would make the search below
    // fail for the wrong reason. These assertions stop the test with the real one.
    ASSERT_FALSE(handOff.isEmpty());
    ASSERT_FALSE(visitorToken.isEmpty());
    const QString written = trace.Lines().join(QLatin1Char('\n'));
    // Shows that the trace did record the sign-on and did redact something; an empty trace would
    // pass the search for secrets without proving anything.
    EXPECT_TRUE(written.contains(QStringLiteral("-> \"KMV AV CODE\"")));
    EXPECT_TRUE(written.contains(QStringLiteral("<redacted ")));
    // Covers both codes of the accepted pair, the refused verify code, the phrase, and the two
    // tokens issued during this run.
    const QStringList secrets = {QStringLiteral("DIVS1"),
                                 QStringLiteral("DIVSVER1!"),
                                 QStringLiteral("WRONGVER1!"),
                                 QStringLiteral("Owls over Rome"),
                                 handOff,
                                 visitorToken};
    // Neither as they are nor enciphered, as the codes and phrases go out.
    QStringList seen = QuotedTexts(written);
    // The trace does not say which texts were enciphered, so each one is deciphered and searched
    // in both forms.
    for (const QString& text : QuotedTexts(written)) {
        seen.append(Decipher(text));
    }
    for (const QString& secret : secrets) {
        // The whole trace is searched as well as the quoted texts, which catches a secret written
        // outside quotes. Ignoring case also finds a code whose letters were changed to upper or
        // lower case on the way.
        EXPECT_FALSE(written.contains(secret, Qt::CaseInsensitive)) << secret.toStdString();
        for (const QString& text : seen) {
            EXPECT_FALSE(text.contains(secret, Qt::CaseInsensitive))
                << secret.toStdString() << " in " << text.toStdString();
        }
    }
}

}  // namespace
