// The connect of an asynchronous call, carried by the event loop: given up
// while the name is resolved, while the TCP connect waits on a server that
// does not take it, while the TLS handshake and the session's handshake
// wait, it leaves the component able to connect and call again; a refused
// server fails without a wait.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cctype>
#include <memory>
#include <span>
#include <utility>

#include "linkor/client/TRPCLinkorReply.h"
#include "linkor/client/Trpcl.h"
#include "linkor/signon/FederatedTokenSource.h"
#include "linkor/wire/AsyncConnect.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/ServerProcedures.h"
#include "tests/client/CodePairComponent.h"
#include "tests/signon/Conversation.h"
#include "tests/support/GivenUpConnect.h"
#include "tests/support/RawLoopback.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/ScriptedSignonUserInterface.h"
#include "tests/support/TimerTicks.h"

namespace {

constexpr int WaitMs = 10'000;
// A loopback listener whose queue of finished connects is full: the kernel
// drops further connection requests, so a connect to it waits.
class FullListener {
  public:
    FullListener() {
        listener_ = ListenOnLoopback(port_, 0);
        // The one connect the queue holds.
        filler_ = listener_ >= 0 ? ConnectToLoopback(port_) : -1;
        ok_ = filler_ >= 0;
    }
    ~FullListener() {
        ::close(filler_);
        ::close(listener_);
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    bool Ok() const { return ok_; }
    int Port() const { return port_; }

  private:
    int listener_ = -1;
    int filler_ = -1;
    int port_ = 0;
    bool ok_ = false;
};

// A resolver that answers from the system's table on the next turn, or,
// while told to stall, keeps the question unanswered.
class TestResolver {
  public:
    TestResolver() {
        AsyncConnect::InstallResolver(
            [this](const QByteArray& host, int port, AsyncConnect::Answer answer) {
                ++asked_;
                if (stall_) {
                    kept_ = std::move(answer);
                    return;
                }
                SocketLayer::Resolution resolution;
                const bool found = SocketLayer::Resolve(host, port, resolution);
                const int error = found ? 0 : SocketLayer::LastSocketError();
                QTimer::singleShot(
                    0, [answer, found, resolution, error] { answer(found, resolution, error); });
            });
    }
    ~TestResolver() { AsyncConnect::InstallResolver({}); }
    TestResolver(const TestResolver&) = delete;
    TestResolver& operator=(const TestResolver&) = delete;

    void Stall(bool stall) { stall_ = stall; }
    int Asked() const { return asked_; }
    // Answers the kept question late, as a slow name server would.
    void AnswerLate() {
        if (kept_) {
            kept_(false, {}, SocketCode::HostNotFound);
        }
    }

  private:
    bool stall_ = false;
    int asked_ = 0;
    AsyncConnect::Answer kept_;
};

class AsyncConnectTest : public CodePairComponent {
  protected:
    TRPCLinkorReply* Start() {
        component.SetRemoteProcedure(AppProc);
        return component.asyncCall();
    }
    static bool Ended(const TRPCLinkorReply* reply) {
        return QTest::qWaitFor([reply] { return reply->isFinished(); }, WaitMs);
    }
    // After the given-up connect, a call connects, signs on and is answered.
    void ExpectTheNextCallAnswered(const GivenUpConnect& givenUp) {
        TRPCLinkorReply* again = Start();
        ASSERT_TRUE(Ended(again));
        EXPECT_TRUE(again->ErrorText().isEmpty()) << qPrintable(again->ErrorText());
        EXPECT_EQ(again->Results(), QStringList{QStringLiteral("after")});
        EXPECT_TRUE(component.Connected());
        EXPECT_EQ(givenUp.ConnectionChanges(), 1);
    }

    // Scripts the handshake and the first `answered` calls of `signOn`, then
    // a server that does not answer; on the next connection the whole
    // sign-on and a call answered with "after". Starts the server.
    void ScriptStallAt(ScriptedServer& server, const std::vector<Exchange>& signOn, int answered) {
        ScriptHandshakeAndAnswers(server,
                                  std::span(signOn).first(static_cast<std::size_t>(answered)))
            .ExpectRequest()
            .Stall()
            .NextConnection();
        ScriptHandshakeAndAnswers(server, signOn)
            .ExpectRequest()
            .Send(Answer(QStringLiteral("after")));
        server.Start();
        component.SetListenerPort(server.Port());
    }
    // The handshake, the calls answered and the one that waits went out,
    // only while the event loop turns; the connect waits on.
    void ExpectTheConnectWaitsOn(const ScriptedServer& server, const std::vector<Exchange>& signOn,
                                 int answered, const TRPCLinkorReply* stalled) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&server, answered] { return server.Requests().size() == answered + 2; }, WaitMs));
        EXPECT_EQ(DecodeRequest(server.Requests().last()).procedure,
                  signOn[static_cast<std::size_t>(answered)].procedure);
        ASSERT_TRUE(TimerTicks(3, WaitMs));
        EXPECT_FALSE(stalled->isFinished());
        EXPECT_TRUE(component.IsConnecting());
    }

    TestResolver resolver;
};

enum class Stall { Resolve, Connect, Tls, Handshake };

struct StallCase {
    const char* name;
    Stall step;
};

class AbortAConnectAtEveryStep : public AsyncConnectTest,
                                 public testing::WithParamInterface<StallCase> {};

TEST_P(AbortAConnectAtEveryStep, LeavesTheComponentAbleToConnectAndCallAgain) {
    const Stall step = GetParam().step;
    ScriptedServer server;
    if (step == Stall::Handshake) {
        server.ExpectRequest().Stall().NextConnection();
    }
    ScriptSilentSignOn(server).ExpectRequest().Send(Answer(QStringLiteral("after")));
    server.Start();
    FullListener full;
    ASSERT_TRUE(full.Ok());
    // A server that takes the connection and never answers the TLS hello.
    ScriptedServer silent;
    silent.Stall();
    silent.Start();
    const int ports[] = {server.Port(), full.Port(), silent.Port(), server.Port()};
    component.SetListenerPort(ports[int(step)]);
    if (step == Stall::Tls) {
        TlsSettings tls;
        tls.enabled = true;
        component.SetTls(tls);
    }
    resolver.Stall(step == Stall::Resolve);

    GivenUpConnect givenUp(component);
    TRPCLinkorReply* stalled = Start();
    // The call returned at once: nothing was opened yet.
    EXPECT_FALSE(component.Connected());
    EXPECT_FALSE(stalled->isFinished());
    switch (step) {
        case Stall::Resolve:
            ASSERT_TRUE(QTest::qWaitFor([this] { return resolver.Asked() == 1; }, WaitMs));
            break;
        case Stall::Connect:
            ASSERT_TRUE(QTest::qWaitFor([this] { return component.IsConnecting(); }, WaitMs));
            break;
        case Stall::Tls:
            // The hello went out: the connect waits for the server's.
            ASSERT_TRUE(
                QTest::qWaitFor([&silent] { return silent.BytesWhileStalled() > 0; }, WaitMs));
            break;
        case Stall::Handshake:
            // The connect goes on only while the event loop turns.
            ASSERT_TRUE(
                QTest::qWaitFor([&server] { return server.Requests().size() == 1; }, WaitMs));
            break;
    }
    // The event loop turns while the connect waits.
    ASSERT_TRUE(EventLoopTurned(WaitMs));
    EXPECT_FALSE(stalled->isFinished());

    ASSERT_NO_FATAL_FAILURE(givenUp.Abort(stalled));
    if (step == Stall::Handshake) {
        EXPECT_TRUE(server.WaitForClientCloses(1, WaitMs));
    }
    if (step == Stall::Tls) {
        EXPECT_TRUE(silent.WaitForClientCloses(1, WaitMs));
        component.SetTls(TlsSettings{});
    }
    // A late answer to the given-up question changes nothing.
    resolver.AnswerLate();
    givenUp.ExpectNothingLater(WaitMs);

    resolver.Stall(false);
    component.SetListenerPort(server.Port());
    ExpectTheNextCallAnswered(givenUp);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, AbortAConnectAtEveryStep,
    testing::Values(StallCase{"Resolve", Stall::Resolve}, StallCase{"Connect", Stall::Connect},
                    StallCase{"Tls", Stall::Tls}, StallCase{"Handshake", Stall::Handshake}),
    [](const testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

// Given up while a call of its silent sign-on waits on a server that does
// not answer, the connect ends at once and leaves the component closed and
// able to connect again; the event loop turns meanwhile.
class AbortASilentSignOnAtEveryCall : public AsyncConnectTest,
                                      public testing::WithParamInterface<int> {};

TEST_P(AbortASilentSignOnAtEveryCall, LeavesTheComponentAbleToConnectAndCallAgain) {
    const int answered = GetParam();
    ScriptedServer server;
    ScriptStallAt(server, SilentSignOn(), answered);
    GivenUpConnect givenUp(component);

    TRPCLinkorReply* stalled = Start();
    ASSERT_NO_FATAL_FAILURE(ExpectTheConnectWaitsOn(server, SilentSignOn(), answered, stalled));
    ASSERT_NO_FATAL_FAILURE(givenUp.Abort(stalled));
    EXPECT_TRUE(server.WaitForClientCloses(1, WaitMs));
    // Nothing of the given-up sign-on comes later.
    givenUp.ExpectNothingLater(WaitMs);

    ExpectTheNextCallAnswered(givenUp);
    EXPECT_EQ(component.LogIn()->DUZ(), QStringLiteral("42"));
}

INSTANTIATE_TEST_SUITE_P(Calls, AbortASilentSignOnAtEveryCall,
                         testing::Range(0, int(SilentSignOn().size())),
                         [](const testing::TestParamInfo<int>& info) {
                             std::string name = SilentSignOn()[info.param].procedure.toStdString();
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// A token sign-on with no divisions, and the empty context.
std::vector<Exchange> TokenSignOn() {
    using namespace ServerProcedure;
    return {{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0", "TEST.DOMAIN", "1"}, {}},
            {EssoValidate, {"42", "0", "0", ""}, {}},
            {GetUserInfo, UserDetails(), {}},
            {GetLinkorInfo, {"0"}, {}},
            {IntroMsg, {"Authorised use only"}, {}},
            {DivisionGet, {"0"}, {}},
            {CreateContext, {"1"}, {}}};
}

// A program's source that knows only how to wait: it answers at once.
class FixedTokenSource : public FederatedTokenSource {
  public:
    FederatedToken Obtain(std::chrono::milliseconds) override {
        return {QStringLiteral("<t/>"), QString(), QString(), QStringLiteral("JDOE")};
    }
};

// The token road's calls go through the event loop as the silent road's
// do: given up while one waits on a server that does not answer, the
// connect ends at once and the next one signs on. The intro text is read by
// the notification window, a step that runs as plain code does.
class AbortATokenSignOnAtEveryCall : public AsyncConnectTest,
                                     public testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        AsyncConnectTest::SetUp();
        component.SetAccessVerifyCodes(QString());
        InstallFederatedTokenSource(&source);
    }
    void TearDown() override { InstallFederatedTokenSource(nullptr); }

    FixedTokenSource source;
};

TEST_P(AbortATokenSignOnAtEveryCall, LeavesTheComponentAbleToConnectAndCallAgain) {
    const int answered = GetParam();
    ScriptedServer server;
    ScriptStallAt(server, TokenSignOn(), answered);
    GivenUpConnect givenUp(component);

    TRPCLinkorReply* stalled = Start();
    ASSERT_NO_FATAL_FAILURE(ExpectTheConnectWaitsOn(server, TokenSignOn(), answered, stalled));
    ASSERT_NO_FATAL_FAILURE(givenUp.Abort(stalled));
    EXPECT_TRUE(server.WaitForClientCloses(1, WaitMs));
    givenUp.ExpectNothingLater(WaitMs);

    ExpectTheNextCallAnswered(givenUp);
    EXPECT_EQ(component.LogIn()->Mode(), TLoginMode::lmFedo);
    EXPECT_EQ(component.LogIn()->DUZ(), QStringLiteral("42"));
    EXPECT_TRUE(ui.WasShown(QStringLiteral("notification: JDOE has a connection to TEST.DOMAIN")))
        << qPrintable(ui.Shown.join(u'|'));
}

// Every call of the token road but the intro text's.
INSTANTIATE_TEST_SUITE_P(Calls, AbortATokenSignOnAtEveryCall, testing::Values(0, 1, 2, 3, 5, 6),
                         [](const testing::TestParamInfo<int>& info) {
                             std::string name = TokenSignOn()[info.param].procedure.toStdString();
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// A component deleted while a call of its sign-on stalls takes the
// sign-on along and closes the new connection; its reply goes with it.
TEST_F(AsyncConnectTest, AComponentDeletedDuringItsSignOnClosesTheConnection) {
    ScriptedServer server;
    server.AcceptHandshake().ExpectRequest().Stall();
    server.Start();
    auto doomed = std::make_unique<TRPCLinkor>();
    doomed->SetServer(QStringLiteral("127.0.0.1"));
    doomed->SetListenerPort(server.Port());
    doomed->SetAccessVerifyCodes(QStringLiteral("acc;ver"));
    QPointer<TRPCLinkorReply> reply = doomed->asyncConnect();
    ASSERT_TRUE(QTest::qWaitFor([&server] { return server.Requests().size() == 2; }, WaitMs));
    doomed.reset();
    EXPECT_TRUE(reply.isNull());
    EXPECT_TRUE(server.WaitForClientCloses(1, WaitMs));
}

// Two components connecting at once: the second one's sign-on waits for the
// first one's to end, since they share the process's sign-on state, and
// both calls go out.
TEST_F(AsyncConnectTest, ASecondComponentsConnectWaitsForTheFirstOnesSignOn) {
    ScriptedServer first;
    ScriptSilentSignOn(first).ExpectRequest().Send(Answer(QStringLiteral("first")));
    first.Start();
    ScriptedServer second;
    ScriptSilentSignOn(second).ExpectRequest().Send(Answer(QStringLiteral("second")));
    second.Start();
    component.SetListenerPort(first.Port());
    TRPCLinkor other;
    other.SetServer(QStringLiteral("127.0.0.1"));
    other.SetListenerPort(second.Port());
    other.SetAccessVerifyCodes(QStringLiteral("acc;ver"));

    TRPCLinkorReply* one = Start();
    other.SetRemoteProcedure(AppProc);
    TRPCLinkorReply* two = other.asyncCall();
    ASSERT_TRUE(Ended(one));
    ASSERT_TRUE(Ended(two));
    EXPECT_EQ(one->Results(), QStringList{QStringLiteral("first")}) << qPrintable(one->ErrorText());
    EXPECT_EQ(two->Results(), QStringList{QStringLiteral("second")})
        << qPrintable(two->ErrorText());
    EXPECT_TRUE(component.Connected());
    EXPECT_TRUE(other.Connected());
}

TEST_F(AsyncConnectTest, CallsStartedBeforeTheConnectGoOutInOrderOnOneConnection) {
    ScriptedServer server;
    ScriptSilentSignOn(server);
    for (int i = 0; i < 3; ++i) {
        server.ExpectRequest().Send(Answer(QStringLiteral("answer %1").arg(i)));
    }
    server.Start();
    component.SetListenerPort(server.Port());

    QStringList order;
    TRPCLinkorReply* last = nullptr;
    for (int i = 0; i < 3; ++i) {
        last = Start();
        QObject::connect(last, &TRPCLinkorReply::finished, last,
                         [&order](const QStringList& lines) { order.append(lines.value(0)); });
    }
    ASSERT_TRUE(Ended(last));
    EXPECT_EQ(order, (QStringList{QStringLiteral("answer 0"), QStringLiteral("answer 1"),
                                  QStringLiteral("answer 2")}));
    EXPECT_EQ(resolver.Asked(), 1);
}

TEST_F(AsyncConnectTest, AConnectWithoutACallFinishesOnceSignedOnAndAgainWhenConnected) {
    ScriptedServer server;
    ScriptSilentSignOn(server).ExpectRequest().Send(Answer(QStringLiteral("after")));
    server.Start();
    component.SetListenerPort(server.Port());
    QSignalSpy callFinishedSpy(&component, &TRPCLinkor::callFinished);

    TRPCLinkorReply* connecting = component.asyncConnect();
    EXPECT_FALSE(component.Connected());
    ASSERT_TRUE(Ended(connecting));
    EXPECT_TRUE(connecting->ErrorText().isEmpty()) << qPrintable(connecting->ErrorText());
    EXPECT_TRUE(component.Connected());
    const qsizetype signOnCalls = callFinishedSpy.count();

    // Already connected: it still ends only after the caller has returned.
    TRPCLinkorReply* again = component.asyncConnect();
    EXPECT_FALSE(again->isFinished());
    ASSERT_TRUE(Ended(again));
    EXPECT_EQ(callFinishedSpy.count(), signOnCalls);
    TRPCLinkorReply* call = Start();
    ASSERT_TRUE(Ended(call));
    EXPECT_EQ(call->Results(), QStringList{QStringLiteral("after")});
}

TEST_F(AsyncConnectTest, ARefusedServerFailsTheCallWithTheConnectsError) {
    int port = 0;
    {
        // A port that was just free: nothing listens there now.
        ScriptedServer gone;
        port = gone.Port();
    }
    component.SetListenerPort(port);
    TRPCLinkorReply* reply = Start();
    EXPECT_FALSE(reply->isFinished());
    ASSERT_TRUE(Ended(reply));
    EXPECT_EQ(reply->ErrorCode(), SocketCode::ConnectionRefused);
    EXPECT_TRUE(reply->ErrorText().contains(QStringLiteral("WSAConnectByName")))
        << qPrintable(reply->ErrorText());
    EXPECT_FALSE(component.Connected());
    EXPECT_FALSE(component.IsConnecting());
}

// A connect that fails, by the road of the event loop or by that of the
// debug notice, before a server that refuses or one that closes at once:
// whatever the component's route for failures, the call's reply fails once
// and the component tells of it once, in a turn of its own.
enum class Road { EventLoop, DebugNotice };
enum class Meets { Refusal, CloseAtOnce };
enum class Route { Handler, Raise, Quiet };

struct FailureCase {
    const char* name;
    Road road;
    Meets meets;
    Route route;
};

class AConnectFailure : public AsyncConnectTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(AConnectFailure, ReachesTheReplyAndTheComponentOnce) {
    const FailureCase& given = GetParam();
    ScriptedServer closing;
    closing.Close();
    closing.Start();
    int port = closing.Port();
    if (given.meets == Meets::Refusal) {
        // A port that was just free: nothing listens there now.
        ScriptedServer gone;
        port = gone.Port();
    }
    component.SetListenerPort(port);
    component.SetDebugMode(given.road == Road::DebugNotice);
    component.SetShowErrorMsgs(given.route == Route::Quiet ? TShowErrorMsgs::semQuiet
                                                           : TShowErrorMsgs::semRaise);
    int handled = 0;
    if (given.route == Route::Handler) {
        component.OnRPCLFailure = [&handled](TRPCLinkor&) { ++handled; };
    }
    QSignalSpy componentFailed(&component, &TRPCLinkor::failed);

    TRPCLinkorReply* reply = Start();
    QSignalSpy replyFailed(reply, &TRPCLinkorReply::failed);
    EXPECT_FALSE(reply->isFinished());
    ASSERT_TRUE(Ended(reply));
    // A second report would come in a later turn.
    ASSERT_TRUE(EventLoopTurned(WaitMs));

    EXPECT_EQ(replyFailed.count(), 1);
    EXPECT_EQ(componentFailed.count(), 1);
    // The reply is where an asynchronous call's failure goes.
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(reply->ErrorText(), component.RPCLError());
    if (given.meets == Meets::Refusal) {
        EXPECT_EQ(reply->ErrorCode(), SocketCode::ConnectionRefused)
            << qPrintable(reply->ErrorText());
    } else {
        // The connect's own failure (a reset or the lost connection), not
        // one made up afterwards for a call that found no connection.
        EXPECT_NE(reply->ErrorCode(), SocketCode::NotConnected) << qPrintable(reply->ErrorText());
        EXPECT_FALSE(reply->ErrorText().contains(QStringLiteral("was: send")))
            << qPrintable(reply->ErrorText());
    }
    EXPECT_EQ(ui.WasShown(QStringLiteral("message: Control of debugging")),
              given.road == Road::DebugNotice);
    EXPECT_FALSE(component.Connected());
    EXPECT_FALSE(component.IsConnecting());
}

INSTANTIATE_TEST_SUITE_P(
    RoadsServersAndRoutes, AConnectFailure,
    testing::Values(
        FailureCase{"EventLoopRefusedHandler", Road::EventLoop, Meets::Refusal, Route::Handler},
        FailureCase{"EventLoopRefusedRaise", Road::EventLoop, Meets::Refusal, Route::Raise},
        FailureCase{"EventLoopClosedQuiet", Road::EventLoop, Meets::CloseAtOnce, Route::Quiet},
        FailureCase{"DebugRefusedHandler", Road::DebugNotice, Meets::Refusal, Route::Handler},
        FailureCase{"DebugRefusedRaise", Road::DebugNotice, Meets::Refusal, Route::Raise},
        FailureCase{"DebugRefusedQuiet", Road::DebugNotice, Meets::Refusal, Route::Quiet},
        FailureCase{"DebugClosedHandler", Road::DebugNotice, Meets::CloseAtOnce, Route::Handler},
        FailureCase{"DebugClosedRaise", Road::DebugNotice, Meets::CloseAtOnce, Route::Raise}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A sign-on user interface whose first message gives up the connect, as a
// user who presses Cancel on the window beside it would.
class AbortingOnMessage : public ScriptedSignonUserInterface {
  public:
    void ShowMessage(const QString& text) override {
        ScriptedSignonUserInterface::ShowMessage(text);
        if (reply != nullptr) {
            std::exchange(reply, nullptr)->abort();
        }
    }
    TRPCLinkorReply* reply = nullptr;
};

// Given up while a window of the connect is open, before the session (the
// debug notice) or during the sign-on (the notice that the server's
// information could not be read), the connect runs its course and leaves
// the component closed.
TEST_F(AsyncConnectTest, AConnectGivenUpWhileItsWindowIsOpenLeavesNothingOpen) {
    for (const bool beforeTheSession : {true, false}) {
        SCOPED_TRACE(beforeTheSession ? "debug notice" : "server information notice");
        std::vector<Exchange> signOn = SilentSignOn();
        for (Exchange& exchange : signOn) {
            if (exchange.procedure == ServerProcedure::GetLinkorInfo) {
                exchange.security = "not now";
            }
        }
        ScriptedServer server;
        // The good-bye of the closing component.
        ScriptHandshakeAndAnswers(server, signOn).ExpectRequest().Close();
        server.Start();
        AbortingOnMessage aborting;
        ScopedSignonUserInterface installedHere{aborting};
        TRPCLinkor fresh;
        fresh.SetServer(QStringLiteral("127.0.0.1"));
        fresh.SetListenerPort(server.Port());
        fresh.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
        fresh.SetDebugMode(beforeTheSession);
        QSignalSpy connectedSpy(&fresh, &TRPCLinkor::connectedChanged);
        TRPCLinkorReply* reply = fresh.asyncConnect();
        aborting.reply = reply;
        QSignalSpy failedSpy(reply, &TRPCLinkorReply::failed);
        ASSERT_TRUE(Ended(reply));
        EXPECT_EQ(failedSpy.count(), 1);
        EXPECT_EQ(reply->ErrorCode(), SocketCode::Interrupted);
        EXPECT_EQ(aborting.Shown.size(), 1) << qPrintable(aborting.Shown.join(u'|'));
        EXPECT_FALSE(fresh.Connected());
        EXPECT_FALSE(fresh.IsConnecting());
        EXPECT_EQ(fresh.Socket(), 0);
        if (beforeTheSession) {
            EXPECT_TRUE(server.Requests().isEmpty());
            EXPECT_EQ(connectedSpy.count(), 0);
        } else {
            ASSERT_TRUE(server.WaitForRequests(int(2 + signOn.size()), WaitMs));
            EXPECT_EQ(DecodeRequest(server.Requests().last()).procedure, SessionCommand::Bye);
            EXPECT_EQ(connectedSpy.count(), 2);
        }
    }
}

TEST_F(AsyncConnectTest, AnUnknownNameFailsTheCallWithTheResolversError) {
    resolver.Stall(true);
    TRPCLinkorReply* reply = Start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return resolver.Asked() == 1; }, WaitMs));
    resolver.AnswerLate();
    ASSERT_TRUE(Ended(reply));
    EXPECT_EQ(reply->ErrorCode(), SocketCode::HostNotFound);
    EXPECT_TRUE(reply->ErrorText().contains(QStringLiteral("getaddrinfo (Server)")))
        << qPrintable(reply->ErrorText());
    EXPECT_FALSE(component.IsConnecting());
}

}  // namespace
