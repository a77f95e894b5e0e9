// A server that stops answering costs the component one time limit: the
// sign-on ends at its first time-out, the good-bye and a later call wait a
// second at most, and the next call after that connects again.
#include <gtest/gtest.h>

#include <chrono>

#include "linkor/client/Trpcl.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/ServerProcedures.h"
#include "tests/client/CodePairComponent.h"
#include "tests/support/MillisecondsOf.h"
#include "tests/support/RaisedBy.h"
#include "tests/support/ShortTimeLimit.h"

using namespace ServerProcedure;

namespace {

// Well above the second that a stalled connection is still waited on, so
// that a second wait of a whole limit shows.
constexpr int Limit = 3;
constexpr long long LimitMs = Limit * 1000;
// Half a second of margin on top of the one second. A sign-on must end within 3000 + 1500 = 4500
// ms, so a second full wait, 6000 ms in all, would fail.
constexpr long long OneSecondAndMarginMs = 1500;
// Bounds the wait for the server to see the socket closed. It plays no part in the times measured.
constexpr int WaitMs = 10'000;

// The procedure names in order, to be compared with the server's trace of the calls it received.
QStringList Procedures(const std::vector<Exchange>& exchanges) {
    QStringList names;
    for (const Exchange& exchange : exchanges) {
        names.append(exchange.procedure);
    }
    return names;
}

class StalledServer : public CodePairComponent {
  protected:
    void SetUp() override {
        CodePairComponent::SetUp();
        ShortTimeLimit::Set(component, Limit);
    }
};

// How many calls of the silent sign-on are answered before the server stalls.
class StallDuringTheSignOn : public StalledServer, public testing::WithParamInterface<int> {};

// With a parameter of 2 the first two calls are answered and the third stalls, so the trace must
// hold the first three names. With 0 even the first call gets no answer.
TEST_P(StallDuringTheSignOn, EndsTheConnectAtTheFirstTimeOut) {
    const std::vector<Exchange> signOn = SilentSignOn();
    const std::vector<Exchange> answered(signOn.begin(), signOn.begin() + GetParam());
    Conversation server(answered, Conversation::Ending::Stall);
    Use(server);

    ELinkorError error({}, {}, -1, {});
    // Call connects by itself, so the time covers the whole sign-on. RaisedBy is the inner of the
    // two, so that the measured step returns normally and the time is not lost.
    const long long took = MillisecondsOf([&] { error = RaisedBy([&] { component.Call(); }); });
    EXPECT_EQ(error.Code(), SocketCode::TimedOut) << error.Message().toStdString();
    EXPECT_LT(took, LimitMs + OneSecondAndMarginMs);
    EXPECT_FALSE(component.Connected());
    EXPECT_FALSE(component.IsConnecting());
    // Zero means that the component holds no socket any more; the wait below checks the same from
    // the server's side.
    EXPECT_EQ(component.Socket(), 0);
    EXPECT_TRUE(server.Server().WaitForClientCloses(1, WaitMs)) << "the socket was left open";
    // No other road was tried on the stalled connection: the calls are those
    // up to the stall, and the stalled one.
    const QStringList expected = Procedures(signOn).mid(0, GetParam() + 1);
    EXPECT_EQ(server.Trace(), expected);
    EXPECT_FALSE(ui.WasShown(QStringLiteral("message: A problem was encountered")));
}

// Set-up, code pair, divisions, user details, server information, context.
INSTANTIATE_TEST_SUITE_P(EveryCall, StallDuringTheSignOn, testing::Range(0, 6));

// Connects through SetConnected with a failure handler, where the test above goes through Call
// without one. The handler must run exactly once, and SetConnected must return without raising.
TEST_F(StalledServer, AStalledSignOnIsReportedOnceWhateverTheRoute) {
    Conversation server({}, Conversation::Ending::Stall);
    Use(server);
    int handled = 0;
    component.OnRPCLFailure = [&](TRPCLinkor&) { ++handled; };
    component.SetConnected(true);
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(component.RPCLError().contains(QStringLiteral("WSAETIMEDOUT")))
        << component.RPCLError().toStdString();
    EXPECT_FALSE(component.Connected());
    EXPECT_EQ(server.Trace(), QStringList{SignonSetup});
}

TEST_F(StalledServer, TheGoodByeAfterATimedOutCallWaitsASecondAtMost) {
    Conversation server(SilentSignOn(), Conversation::Ending::Stall);
    Use(server);
    component.SetConnected(true);
    ASSERT_TRUE(component.Connected());
    component.SetRemoteProcedure(AppProc);
    EXPECT_EQ(RaisedBy([&] { component.Call(); }).Code(), SocketCode::TimedOut);
    // The time-out alone does not disconnect. That is why the SetConnected(false) below still has
    // a good-bye to send to a server that no longer answers.
    EXPECT_TRUE(component.Connected());
    // The limit of 1500 ms is half the component's time limit, so a good-bye that waited the full
    // three seconds would fail.
    EXPECT_LT(MillisecondsOf([&] { component.SetConnected(false); }), OneSecondAndMarginMs);
    EXPECT_EQ(component.Socket(), 0);
    EXPECT_TRUE(server.Server().WaitForClientCloses(1, WaitMs));
}

TEST_F(StalledServer, ACallAfterTheTimeOutFailsSoonAsALostConnectionAndTheNextConnectsAgain) {
    // Two connections in turn: the first signs on and then stalls, the second signs on and answers
    // the application's call.
    Conversation server = Conversation::OverConnections(
        {{SilentSignOn(), Conversation::Ending::Stall},
         {SilentSignOn() + std::vector<Exchange>{{AppProc, {"fresh"}}}}});
    Use(server);
    component.SetConnected(true);
    component.SetRemoteProcedure(AppProc);
    EXPECT_EQ(RaisedBy([&] { component.Call(); }).Code(), SocketCode::TimedOut);

    ELinkorError lost({}, {}, -1, {});
    // The second call on the stalled connection gives up early and reports a lost connection
    // instead of another time-out. It also drops the connection, which leaves the third call free
    // to open a new one.
    EXPECT_LT(MillisecondsOf([&] { lost = RaisedBy([&] { component.Call(); }); }),
              OneSecondAndMarginMs);
    EXPECT_EQ(lost.Action(), u"connection lost");
    EXPECT_FALSE(component.Connected());
    EXPECT_FALSE(component.KeepAliveActive());
    EXPECT_TRUE(server.Server().WaitForClientCloses(1, WaitMs));

    // RemoteProcedure is still set, so this call signs on over the second connection and then gets
    // "fresh".
    component.Call();
    EXPECT_TRUE(component.Connected());
    EXPECT_EQ(component.Results(), QStringList{QStringLiteral("fresh")});
}

// The script is written out step by step, because one reply has to be held back until the test
// lets it go.
TEST_F(StalledServer, ALateReplyIsReadAwayAndTheConnectionGoesOn) {
    ScriptedServer server;
    server.AcceptHandshake();
    for (const Exchange& exchange : SilentSignOn()) {
        server.ExpectRequest().Reply({}, {}, Conversation::ReplyData(exchange.lines));
    }
    // The first application request is received but its reply waits for Release. The second is
    // answered at once, and after that the server falls silent.
    server.ExpectRequest()
        .Hold()
        .Reply({}, {}, "late")
        .ExpectRequest()
        .Reply({}, {}, "on time")
        .Stall();
    server.Start();
    component.SetListenerPort(server.Port());
    component.SetRemoteProcedure(AppProc);
    EXPECT_EQ(RaisedBy([&] { component.Call(); }).Code(), SocketCode::TimedOut);
    // Must come after the time-out and before the next call. "late" then arrives ahead of the
    // answer to the second request, and that call has to pass over it and return "on time".
    server.Release();
    component.Call();
    EXPECT_EQ(component.Results(), QStringList{QStringLiteral("on time")});
    EXPECT_TRUE(component.Connected());
}

}  // namespace
