// The token road end to end: the demo token service issues the token, the
// demo server checks it and signs on the user its identity is bound to; an
// unbound identity falls back to the sign-on window, which binds it. A
// connect through the event loop goes the same road without waiting for the
// token service, and can be given up while the service stalls.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include "DemoServerProcess.h"
#include "WinsockSession.h"
#include "linkor/base/MFunStr.h"
#include "linkor/client/TRPCLinkorReply.h"
#include "linkor/client/Trpcl.h"
#include "linkor/server/sts/SamlAssertion.h"
#include "linkor/signon/RpcSLogin.h"
#include "linkor/token/HttpsTokenSource.h"
#include "linkor/util/ZQRHash.h"
#include "linkor/wire/ELinkorError.h"
#include "tests/support/ConnectOutcome.h"
#include "tests/support/GivenUpConnect.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/support/ScriptedSignonUserInterface.h"
#include "tests/support/TimerTicks.h"
#include "tests/token/ScriptedHttpsServer.h"
#include "tests/token/TestPki.h"
#include "tests/token/TokenServiceProcess.h"

using namespace ServerProcedure;

namespace {

// Upper limit for the event-loop waits. qWaitFor returns as soon as its condition holds, so a
// passing test does not spend the 20 seconds.
constexpr int WaitMs = 20'000;
// This one value goes two ways: SetUp writes it enciphered to the registry for the component, and
// the tests that bind directly pass it in plain as a parameter of IamBindUser.
const QString SeedBindingSecret = QStringLiteral("demo-binding-secret-change-me");
// The identity the token service gives for the jdoe certificate, so a binding made with this secid
// matches a token fetched with that certificate. The AlteredIdentity case depends on the secid
// ending in -1013.
const FederatedIdentity Jdoe{QStringLiteral("jdoe@auth.qvn.sample"), QStringLiteral("JDOE"),
                             QStringLiteral("S-1-5-21-3623811015-3361044348-30300820-1013")};

// Makes a token in the test process, without the service, so that a case can choose the key and
// the time. Both at and lifetime are in seconds: at = now - 3600 with a lifetime of 300 gives a
// token that ran out 3300 seconds ago.
QString Issue(const FederatedIdentity& identity, const QByteArray& key, qint64 at,
              qint64 lifetime = 300) {
    return SamlAssertion::IssueTokenResponse(identity, QStringLiteral("https://test/STS"), key, at,
                                             lifetime);
}

// The PKI and the two processes are shared by the tests of a suite, so a binding made on the
// server by one test can still be there for the next. The registry, the scripted window and the
// component are new for each test. The parameterized suites derived from this class run the suite
// set-up again for themselves.
class TokenRoad : public testing::Test {
  protected:
    // A failed start is kept in startError instead of being asserted here; SetUp then fails each
    // test with that text.
    static void SetUpTestSuite() {
        pki = std::make_unique<TestPki>(QStringList{"jdoe", "mroe"});
        if (!pki->Valid()) {
            startError = pki->Error();
            return;
        }
        service = std::make_unique<TokenServiceProcess>();
        server = std::make_unique<DemoServerProcess>();
        DemoServerProcess::Options options;
        // The server checks tokens with the same key file that TokenServiceProcess hands to the
        // service for signing. With different keys, genuine tokens would be refused.
        options.extraArguments = {QStringLiteral("--token-service-key"), pki->SigningKeyFile()};
        if (!service->Start(*pki)) {
            startError = service->Error();
        } else if (!server->Start(options)) {
            startError = server->Error();
        }
    }
    // The PKI goes last, because both processes were started with file paths it handed out.
    static void TearDownTestSuite() {
        server.reset();
        service.reset();
        pki.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(startError.isEmpty()) << qPrintable(startError);
        component.SetServer(server->Host());
        component.SetListenerPort(server->Port());
        // Needed when a window sign-on has to bind an unbound identity. The registry member exists
        // before SetUp runs, so this write lands in the sandbox.
        WriteRegistryString(RegistryRoot::LocalMachine, BindingSecretKey, BindingSecretValue,
                            Encipher(SeedBindingSecret));
    }
    // The installed token source is not a member of the fixture and would outlive the test. Taking
    // it out lets the test that installs nothing start with nothing, whatever ran before it.
    void TearDown() override { InstallFederatedTokenSource(nullptr); }

    // Writes the settings before installing, because the install call succeeds when it finds a
    // configured token service.
    void UseIdentity(const QString& name) {
        ProvisionTokenClient(service->Url(), pki->CaFile(), pki->ClientCertificate(name),
                             pki->ClientKey(name));
        ASSERT_TRUE(InstallTokenServiceWhenConfigured());
    }

    // An empty result means the connect succeeded, which is why the tests assert that it is false.
    std::optional<ELinkorError> Connect() { return ConnectError(component); }

    // Binds Jdoe's identity to the demo user, as the window road would.
    static void BindJdoe() {
        // The binding is made for the user signed on in this session, so the sign-on must come
        // first. Later tokens with Jdoe's secid then sign on user 101.
        WinsockSession session(server->Host(), server->Port());
        ASSERT_EQ(session.SignOn("DEMO1", "DEMOVER1!").lines.value(0), "101");
        ASSERT_EQ(
            session.Call(IamBindUser, {Jdoe.secid, SeedBindingSecret, Jdoe.upn}).lines.value(0),
            "1");
    }

    // A connect through the event loop, ended with the reply's finished or
    // failed.
    bool ConnectThroughTheEventLoop() {
        TRPCLinkorReply* reply = component.asyncConnect();
        // Waits for either end, since a failed connect never counts as finished but leaves an
        // error text. On a timeout neither holds, and the method returns false after recording the
        // failure.
        const bool ended = QTest::qWaitFor(
            [reply] { return reply->isFinished() || !reply->ErrorText().isEmpty(); }, WaitMs);
        EXPECT_TRUE(ended) << "the connect ended";
        EXPECT_TRUE(reply->ErrorText().isEmpty()) << qPrintable(reply->ErrorText());
        const bool finished = reply->isFinished();
        reply->deleteLater();
        return finished;
    }

    // "KMV ESSO VALIDATE" on a new connection.
    static QStringList Validate(const QString& token) {
        // The first line of the answer is the user's number, or 0 for a refusal, with the reason
        // in the fourth line.
        return WinsockSession(server->Host(), server->Port()).ValidateToken(token).lines;
    }

    static std::unique_ptr<TestPki> pki;
    static std::unique_ptr<TokenServiceProcess> service;
    static std::unique_ptr<DemoServerProcess> server;
    static QString startError;
    // The order of these members matters: they are destroyed from the last to the first, so the
    // component goes while the user interface and the sandboxed registry still exist, and
    // installed goes before the ui it refers to.
    RegistrySandbox registry;
    ScriptedSignonUserInterface ui;
    ScopedSignonUserInterface installed{ui};
    TRPCLinkor component;
};

std::unique_ptr<TestPki> TokenRoad::pki;
std::unique_ptr<TokenServiceProcess> TokenRoad::service;
std::unique_ptr<DemoServerProcess> TokenRoad::server;
QString TokenRoad::startError;

TEST_F(TokenRoad, AnUnboundIdentitySignsOnInTheWindowIsBoundAndSignsOnByTokenNextTime) {
    // No other test here uses mroe, so this identity is still unbound when the first connect
    // presents its token.
    UseIdentity(QStringLiteral("mroe"));
    // One scripted answer is enough: the second connect must not open the window again.
    ui.WindowScript.push_back(
        ScriptedSignonUserInterface::Ok(QStringLiteral("DEMO1"), QStringLiteral("DEMOVER1!")));
    ASSERT_FALSE(Connect()) << qPrintable(component.RPCLError());
    EXPECT_EQ(ui.SignonWindowsShown, 1) << "the refused token fell back to the window";
    EXPECT_EQ(component.FedoLogonName(), QStringLiteral("MROE"));
    // Nothing has been notified up to here, so the notification checked below must come from the
    // second connect.
    EXPECT_FALSE(ui.WasShown(QStringLiteral("notification:")));
    // Closing the connection makes the next Connect go through the whole sign-on again, this time
    // with the identity bound.
    component.SetConnected(false);

    ASSERT_FALSE(Connect()) << qPrintable(component.RPCLError());
    EXPECT_EQ(ui.SignonWindowsShown, 1) << "the next token signed on without the window";
    EXPECT_EQ(component.LogIn()->Mode(), TLoginMode::lmFedo);
    EXPECT_EQ(component.LogIn()->DUZ(), QStringLiteral("101"));
    EXPECT_EQ(component.User()->Name(), QStringLiteral("LINKOR,DEMO"));
    EXPECT_TRUE(ui.WasShown(
        QStringLiteral("notification: MROE has a connection to AUTH.QVN.SAMPLE using IPv4.")));
    EXPECT_EQ(component.RPCTimeLimit(), 30);
}

// A program that installs nothing: the machine's token service is the
// default, and a refused code pair falls back to it.
TEST_F(TokenRoad, WithNothingInstalledARefusedCodePairFallsBackToTheMachinesTokenService) {
    {
        // The inner scope ends this session before the component connects.
        WinsockSession session(server->Host(), server->Port());
        ASSERT_EQ(session.SignOn("DEMO1", "DEMOVER1!").lines.value(0), "101");
        ASSERT_EQ(
            session.Call(IamBindUser, {Jdoe.secid, SeedBindingSecret, Jdoe.upn}).lines.value(0),
            "1");
    }
    // Writes the settings but, unlike UseIdentity, installs no token source, so the connect has to
    // find the service by itself.
    ProvisionTokenClient(service->Url(), pki->CaFile(), pki->ClientCertificate("jdoe"),
                         pki->ClientKey("jdoe"));
    // A code pair given beforehand is tried first. Its refusal must lead to the token and not to
    // the window, which the count of 0 below confirms.
    component.SetAccessVerifyCodes(QStringLiteral("WRONG;CODES"));
    ASSERT_FALSE(Connect()) << qPrintable(component.RPCLError());
    EXPECT_EQ(component.LogIn()->Mode(), TLoginMode::lmFedo);
    EXPECT_EQ(component.FedoLogonName(), QStringLiteral("JDOE"));
    EXPECT_EQ(ui.SignonWindowsShown, 0);
}

// Keeps what linkor prints as its result apart from what it writes to the terminal. An exitCode of
// -1 stands for a run that had no terminal or did not end normally.
struct TerminalRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray terminal;
};

// Runs linkor with no codes on a pseudo-terminal that is its controlling
// terminal; answers nothing, so a prompt ends it at the end of input.
TerminalRun RunLinkorAtTerminal(const QStringList& arguments) {
    PseudoTerminal terminal;
    if (!terminal.Opened()) {
        ADD_FAILURE() << "no pseudo-terminal";
        return {};
    }
    QProcess process;
    // The child gets this process's environment, through which it finds the sandboxed registry and
    // the token settings in it. The codes variable is removed, because a pair set there would
    // spare linkor the token.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LINKOR_ACCESS_VERIFY"));
    process.setProcessEnvironment(environment);
    // The terminal must be attached before the start, and this process may let go of the child's
    // end only after it, once the child has its own.
    terminal.AttachTo(process);
    process.start(QStringLiteral(LINKOR_CLI_PATH), arguments);
    terminal.ReleaseChildEnd();
    process.closeWriteChannel();
    TerminalRun run;
    const bool finished = AwaitFinished(process, QDeadlineTimer(60000), &terminal);
    run.terminal = terminal.Seen();
    if (!finished) {
        ADD_FAILURE() << "linkor did not finish: " << run.terminal.constData();
    }
    // After a crash QProcess's exit code has no meaning, so -1 is reported instead.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    return run;
}

TEST_F(TokenRoad, LinkorWithoutCodesSignsOnByTokenAndSaysSo) {
    UseIdentity(QStringLiteral("jdoe"));
    {
        WinsockSession session(server->Host(), server->Port());
        ASSERT_EQ(session.SignOn("DEMO1", "DEMOVER1!").lines.value(0), "101");
        ASSERT_EQ(
            session.Call(IamBindUser, {Jdoe.secid, SeedBindingSecret, Jdoe.upn}).lines.value(0),
            "1");
    }
    const TerminalRun run = RunLinkorAtTerminal(
        {"call", "--server", server->Host(), "--port", QString::number(server->Port()), "--context",
         "ZQR LINKOR EXAMPLE", ExampleEchoString, "by token"});
    EXPECT_EQ(run.exitCode, 0) << run.terminal.constData();
    // An exact match: the sign-on messages must go to the terminal and leave standard output to
    // the call's result, so that it can be piped.
    EXPECT_EQ(run.out, QByteArray("by token\n"));
    EXPECT_TRUE(run.terminal.contains("JDOE has a connection to AUTH.QVN.SAMPLE using IPv4."))
        << run.terminal.constData();
    EXPECT_TRUE(run.terminal.contains("linkor: signed on with a federated token for JDOE."))
        << run.terminal.constData();
    EXPECT_FALSE(run.terminal.contains("Access Code")) << "no codes were asked for";
}

// One way to spoil a token. The make function gets a valid token, the signing key and the current
// time and uses what it needs; reason is a piece of the text the server must give for the refusal.
struct RefusedToken {
    const char* name;
    std::function<QString(const QString& valid, const QByteArray& key, qint64 now)> make;
    const char* reason;
    bool spendFirst = false;  // present the token once before
};

class RefusedTokens : public TokenRoad, public testing::WithParamInterface<RefusedToken> {};

TEST_P(RefusedTokens, AreRefusedWhileAGenuineOneSignsOn) {
    {
        WinsockSession session(server->Host(), server->Port());
        ASSERT_EQ(session.SignOn("DEMO1", "DEMOVER1!").lines.value(0), "101");
        ASSERT_EQ(
            session.Call(IamBindUser, {Jdoe.secid, SeedBindingSecret, Jdoe.upn}).lines.value(0),
            "1");
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QByteArray key = pki->SigningKey();
    // Proves that the binding, the key and the clock are in order, so that the refusal below can
    // be put down to the token alone.
    EXPECT_EQ(Validate(Issue(Jdoe, key, now)).value(0), "101") << "a genuine token signs on";

    // A second token for the same identity, key and second must still differ from the one just
    // spent: the UsedAlready case presents it once and expects 101 before it expects the refusal.
    const QString token = GetParam().make(Issue(Jdoe, key, now), key, now);
    if (GetParam().spendFirst) {
        ASSERT_EQ(Validate(token).value(0), "101");
    }
    const QStringList refusal = Validate(token);
    EXPECT_EQ(refusal.value(0), "0");
    EXPECT_TRUE(refusal.value(3).contains(QLatin1String(GetParam().reason)))
        << refusal.value(3).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, RefusedTokens,
    testing::Values(RefusedToken{"SignedWithAnotherKey",
                                 [](const QString&, const QByteArray&, qint64 now) {
                                     // The token is complete and in date, but its signature was
                                     // made with a key the server does not have.
                                     return Issue(Jdoe, QByteArray(64, 'f'), now);
                                 },
                                 "signature"},
                    RefusedToken{"AlteredIdentity",
                                 [](const QString& valid, const QByteArray&, qint64) {
                                     // Changes the identity after signing. The "<" ties the match
                                     // to the end of an element's text, so the number is replaced
                                     // just where it closes the secid.
                                     return QString(valid).replace(QStringLiteral("-1013<"),
                                                                   QStringLiteral("-1014<"));
                                 },
                                 "signature"},
                    RefusedToken{"Expired",
                                 [](const QString&, const QByteArray& key, qint64 now) {
                                     // Issued an hour ago for 300 seconds, so it ended 55 minutes
                                     // before now. It has the right key, which leaves the time as
                                     // the reason.
                                     return Issue(Jdoe, key, now - 3600, 300);
                                 },
                                 "expired"},
                    RefusedToken{
                        "UsedAlready",
                        [](const QString& valid, const QByteArray&, qint64) { return valid; },
                        "used already", true},
                    RefusedToken{"NotXml",
                                 [](const QString&, const QByteArray&, qint64) {
                                     // The tag is never closed, so the text fails as XML before
                                     // there is a signature to check.
                                     return QStringLiteral("<html>no");
                                 },
                                 "well-formed"}),
    [](const testing::TestParamInfo<RefusedToken>& info) { return std::string(info.param.name); });

TEST_F(TokenRoad, AConnectThroughTheEventLoopSignsOnTheUserTheBlockingConnectSignsOn) {
    BindJdoe();
    UseIdentity(QStringLiteral("jdoe"));
    ASSERT_FALSE(Connect()) << qPrintable(component.RPCLError());
    // Without this check the values recorded below could come from another road, and the
    // comparison would prove little.
    ASSERT_EQ(LastSignOnRoad(), SignOnRoad::FederatedToken);
    const QString duz = component.LogIn()->DUZ();
    const QString name = component.User()->Name();
    const QString logonName = component.FedoLogonName();
    // The list of shown messages goes on growing over both connects, so the second must add as
    // many as the first: with 1 after the blocking connect, 2 are expected at the end.
    const int notifications = ui.Shown.size();
    component.SetConnected(false);

    ASSERT_TRUE(ConnectThroughTheEventLoop());
    EXPECT_TRUE(component.Connected());
    EXPECT_EQ(LastSignOnRoad(), SignOnRoad::FederatedToken);
    EXPECT_EQ(component.LogIn()->Mode(), TLoginMode::lmFedo);
    EXPECT_EQ(component.LogIn()->DUZ(), duz);
    EXPECT_EQ(component.User()->Name(), name);
    EXPECT_EQ(component.FedoLogonName(), logonName);
    EXPECT_EQ(ui.Shown.size(), 2 * notifications) << qPrintable(ui.Shown.join(u'|'));
    EXPECT_EQ(ui.SignonWindowsShown, 0);
}

// A token service that takes the request and never answers, and a listener
// that never answers the TLS handshake.
enum class Staller { HttpsService, PlainListener };

struct StalledService {
    const char* name;
    Staller staller;
};

class StalledTokenService : public TokenRoad, public testing::WithParamInterface<StalledService> {};

// Given up while the token request waits, the connect ends at once, once,
// and leaves the component closed and able to connect again.
TEST_P(StalledTokenService, AConnectGivenUpWhileItWaitsEndsAtOnceAndTheNextOneSignsOn) {
    // The binding is for the last connect, which must reach user 101 without a window.
    BindJdoe();
    ScriptedHttpsServer https(*pki);
    https.stall = true;
    QTcpServer plain;
    // Declared after plain so that the sockets are deleted first. They are children of the server,
    // which would otherwise delete them itself and leave these pointers to delete them again.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&plain, &QTcpServer::newConnection, [&plain, &held] {
        // One signal can stand for several waiting connections. Held sockets stay open and are
        // never read, so the client's handshake gets no answer.
        while (plain.hasPendingConnections()) {
            held.emplace_back(plain.nextPendingConnection());
        }
    });
    const QString plainUrl =
        QStringLiteral("https://127.0.0.1:%1/STS/RequestSecurityToken").arg(plain.serverPort());
    // Both stallers run in either case; the address written here decides which of them the connect
    // meets.
    ProvisionTokenClient(GetParam().staller == Staller::HttpsService ? https.Url() : plainUrl,
                         pki->CaFile(), pki->ClientCertificate("jdoe"), pki->ClientKey("jdoe"));
    // Made before the connect starts, so that it can follow the component from the beginning.
    GivenUpConnect givenUp(component);

    TRPCLinkorReply* stalled = component.asyncConnect();
    // The HTTPS service counts a request once it has arrived, while the plain listener never gets
    // that far, so there an accepted connection has to do.
    ASSERT_TRUE(QTest::qWaitFor([&] { return https.Requests() == 1 || !held.empty(); }, WaitMs))
        << "the token request reached the service";
    // Timers that still fire show that the stalled request does not hold up the event loop.
    ASSERT_TRUE(TimerTicks(3, WaitMs));
    EXPECT_FALSE(stalled->isFinished());
    EXPECT_TRUE(component.IsConnecting());

    // A failed assertion inside Abort would end just that helper; the macro ends the test as well.
    ASSERT_NO_FATAL_FAILURE(givenUp.Abort(stalled));
    givenUp.ExpectNothingLater(WaitMs);
    stalled->deleteLater();

    // The settings now name the working service. No source was installed, so the next connect has
    // to pick them up.
    ProvisionTokenClient(service->Url(), pki->CaFile(), pki->ClientCertificate("jdoe"),
                         pki->ClientKey("jdoe"));
    ASSERT_TRUE(ConnectThroughTheEventLoop());
    EXPECT_EQ(component.LogIn()->DUZ(), QStringLiteral("101"));
    EXPECT_EQ(component.FedoLogonName(), QStringLiteral("JDOE"));
    // Covers both connects: a change reported by the one given up would make this 2.
    EXPECT_EQ(givenUp.ConnectionChanges(), 1);
    EXPECT_EQ(ui.SignonWindowsShown, 0);
}

INSTANTIATE_TEST_SUITE_P(Services, StalledTokenService,
                         testing::Values(StalledService{"HttpsService", Staller::HttpsService},
                                         StalledService{"PlainListener", Staller::PlainListener}),
                         [](const testing::TestParamInfo<StalledService>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
