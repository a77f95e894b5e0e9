// The connection over TLS: the same wire inside, the sign-on and calls against
// the demo server, and each way a handshake can fail reaching the caller as a
// failed connect that says which.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <memory>

#include "DemoServerProcess.h"
#include "TlsRelay.h"
#include "linkor/base/MFunStr.h"
#include "linkor/base/Params.h"
#include "linkor/client/TRPCLinkorReply.h"
#include "linkor/client/Trpcl.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/MessageEncoding.h"
#include "linkor/wire/PemFiles.h"
#include "linkor/wire/ServerProcedures.h"
#include "linkor/wire/TlsSettings.h"
#include "linkor/wire/Wsockc.h"
#include "tests/support/ConnectOutcome.h"
#include "tests/support/EventLoopConnect.h"
#include "tests/support/RawLoopback.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/support/ScriptedServer.h"

namespace {

constexpr int WaitMs = 10'000;
const QString DemoCodes = QStringLiteral("DEMO1;DEMOVER1!");

// A certificate authority with a server and a client certificate, made by
// the demo's own script.
struct CertificateSet {
    QString ca, serverCertificate, serverKey, clientCertificate, clientKey;
};

// Runs the script with the caller's environment plus the names the server certificate is to be
// valid for. The set is filled only on success; a script that does not start, takes over a minute
// or exits with another code than 0 leaves it alone and puts its standard error in `error`.
bool MakeCertificates(const QString& directory, const QString& serverNames, CertificateSet& set,
                      QString& error) {
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LINKOR_TLS_SERVER_NAMES"), serverNames);
    script.setProcessEnvironment(environment);
    script.start(QStringLiteral("bash"), {QStringLiteral(LINKOR_MAKE_DEMO_TLS), directory});
    if (!script.waitForFinished(60'000) || script.exitCode() != 0) {
        error = QStringLiteral("make-demo-tls.sh failed: ") +
                QString::fromLocal8Bit(script.readAllStandardError());
        return false;
    }
    // The order is that of the members of CertificateSet, which this list fills by position.
    set = {directory + QStringLiteral("/ca.pem"), directory + QStringLiteral("/server.pem"),
           directory + QStringLiteral("/server.key"), directory + QStringLiteral("/client.pem"),
           directory + QStringLiteral("/client.key")};
    return true;
}

// The least a client needs here: TLS on and one authority to trust. No peer name and no client
// certificate are given; tests that want them add them to the result.
TlsSettings Trusting(const CertificateSet& set) {
    TlsSettings settings;
    settings.enabled = true;
    settings.caFile = set.ca;
    return settings;
}

DemoServerProcess::Options TlsServerOptions(const CertificateSet& set) {
    DemoServerProcess::Options options;
    options.extraArguments = {QStringLiteral("--tls-cert"), set.serverCertificate,
                              QStringLiteral("--tls-key"), set.serverKey};
    return options;
}

// The shared ground of the TLS tests: two certificate sets and one demo server, made once for a
// suite because scripts and server starts are slow to repeat per test. The suites derived from
// this one run the same suite set-up again for themselves.
class Tls : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        directory = std::make_unique<QTemporaryDir>();
        if (!MakeCertificates(directory->filePath(QStringLiteral("local")),
                              QStringLiteral("DNS:localhost,IP:127.0.0.1"), local, setUpError) ||
            !MakeCertificates(directory->filePath(QStringLiteral("elsewhere")),
                              QStringLiteral("DNS:elsewhere.invalid"), elsewhere, setUpError)) {
            return;
        }
        server = std::make_unique<DemoServerProcess>();
        // The shared server presents the `local` certificate. A failed start is kept as text,
        // since the tests are where it gets reported.
        if (!server->Start(TlsServerOptions(local))) {
            setUpError = server->Error();
        }
    }
    static void TearDownTestSuite() {
        // The server goes first, as it was started with paths to files in the directory that is
        // deleted next.
        server.reset();
        directory.reset();
    }
    // A fatal failure here keeps the test's body from running, so no test uses a server that did
    // not start.
    void SetUp() override { ASSERT_TRUE(setUpError.isEmpty()) << qPrintable(setUpError); }
    // The process's settings outlive a test. Without this the next one would inherit them, and the
    // test of the machine settings would not be testing those.
    void TearDown() override { SetProcessTlsSettings(std::nullopt); }

    // Only sets where and as whom to sign on; nothing is connected yet. A test that needs other
    // codes has to set them after this call.
    static void Aim(TRPCLinkor& component, const QString& host, int port) {
        component.SetServer(host);
        component.SetListenerPort(port);
        component.SetAccessVerifyCodes(DemoCodes);
    }

    // One full call over the component's connection: the context is created first, then the phrase
    // goes out as a literal and should come back unchanged. A context that fails is noted as a
    // test failure, but the call is still made.
    static QString Echo(TRPCLinkor& component, const QString& phrase) {
        EXPECT_TRUE(component.CreateContext(ExampleContext)) << qPrintable(component.RPCLError());
        component.SetRemoteProcedure(ServerProcedure::ExampleEchoString);
        component.Param()[0]->SetPType(TParamType::literal);
        component.Param()[0]->SetValue(phrase);
        return component.strCall();
    }

    // Held by pointer so that the directory is made in the suite's set-up and removed in its
    // tear-down, not at program start and exit.
    static std::unique_ptr<QTemporaryDir> directory;
    static CertificateSet local;
    static CertificateSet elsewhere;
    static std::unique_ptr<DemoServerProcess> server;
    static QString setUpError;
};

std::unique_ptr<QTemporaryDir> Tls::directory;
CertificateSet Tls::local;
CertificateSet Tls::elsewhere;
std::unique_ptr<DemoServerProcess> Tls::server;
QString Tls::setUpError;

// One connection's exchange as a scripted server records it.
QList<QByteArray> Exchange(int serverPort, ScriptedServer& recorder) {
    // Uses the wire-level client directly, without a component, so that exactly three requests go
    // out: the handshake, the call and the goodbye of the disconnect.
    TZQRWinsock session;
    const int handle = session.NetworkConnect(false, QStringLiteral("127.0.0.1"), serverPort, 30);
    TParams params;
    params[0]->SetPType(TParamType::literal);
    params[0]->SetValue(QStringLiteral("through the tunnel of TLS"));
    // A list beside the literal puts two kinds of parameter into the recorded bytes.
    params[1]->SetPType(TParamType::list);
    params[1]->Mult()->SetFMultiple(QStringLiteral("A"), QStringLiteral("1"));
    QString sec;
    QString app;
    const QString reply = session.tCall(handle, ServerProcedure::ExampleEchoString,
                                        QStringLiteral("0"), &params, sec, app, 10);
    EXPECT_EQ(reply, QStringLiteral("echoed"));
    session.NetworkDisconnect(handle);
    // The recorder notes requests on its own thread, so the list is copied only once all three
    // have arrived.
    EXPECT_TRUE(recorder.WaitForRequests(3, WaitMs));
    return recorder.Requests();
}

// Every TLS peer reads its certificates and keys through one loader, which
// says which file failed and why.
TEST_F(Tls, PemFilesAreReadOrTheFileAndItsFaultAreNamed) {
    // One variable serves every read, so each message below must come from the read just made.
    QString error;
    const std::optional<QList<QSslCertificate>> chain =
        ReadPemCertificates(local.serverCertificate, "certificate", error);
    ASSERT_TRUE(chain) << qPrintable(error);
    EXPECT_FALSE(chain->isEmpty());
    EXPECT_TRUE(ReadPemPrivateKey(local.serverKey, "key", error)) << qPrintable(error);

    QTemporaryDir scratch;
    const QString large = scratch.filePath(QStringLiteral("large.pem"));
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit: 1 << 20 is 1,048,576 bytes, which is 1 MiB, and the file gets
    // 1,048,577. The content does not matter.
    file.write(QByteArray((1 << 20) + 1, 'A'));
    file.close();
    // `key` chooses the loader. The last two rows hand each loader a well-formed file of the other
    // kind, so the fault lies in what the file holds and not in reading it.
    const struct {
        QString path;
        bool key;
        const char* says;
    } faults[] = {
        {scratch.filePath(QStringLiteral("missing.pem")), false, "Cannot read the TLS certificate"},
        {QString(), true, "no file is named"},
        {large, false, "larger than 1 MiB"},
        {local.serverKey, false, "holds no PEM certificate"},
        {local.serverCertificate, true, "holds no PEM key without a passphrase"},
    };
    for (const auto& fault : faults) {
        // A message left by the row before could otherwise satisfy the checks of this one.
        error.clear();
        const bool read = fault.key
                              ? ReadPemPrivateKey(fault.path, "key", error).has_value()
                              : ReadPemCertificates(fault.path, "certificate", error).has_value();
        EXPECT_FALSE(read) << qPrintable(fault.path);
        EXPECT_TRUE(error.contains(QLatin1String(fault.says))) << qPrintable(error);
        EXPECT_TRUE(fault.path.isEmpty() || error.contains(fault.path)) << qPrintable(error);
    }
}

TEST_F(Tls, TheBytesInsideTheStreamAreThoseSentInTheClear) {
    // Both servers play this same script, so a difference in what they record can only come from
    // the way there. It starts the server too, as nothing may be added to the script after that.
    const auto script = [](ScriptedServer& s) {
        s.AcceptHandshake()
            .ExpectRequest()
            .Reply({}, {}, "echoed")
            .ExpectRequest()
            .Reply({}, {}, "#BYE#");
        s.Start();
    };
    ScriptedServer clear;
    script(clear);
    const QList<QByteArray> inClear = Exchange(clear.Port(), clear);

    ScriptedServer behindTls;
    script(behindTls);
    // Declared after the server it relays to, so it is destroyed first and its thread has ended by
    // the time that server goes.
    TlsRelay relay(local.serverCertificate, local.serverKey, behindTls.Port());
    ASSERT_TRUE(relay.Error().isEmpty()) << qPrintable(relay.Error());
    // Set only after the first exchange, which has to go out unencrypted.
    SetProcessTlsSettings(Trusting(local));
    const QList<QByteArray> throughTls = Exchange(relay.Port(), behindTls);

    // Two empty lists would be equal as well; the count shows that there was something to compare.
    ASSERT_EQ(inClear.size(), 3);
    EXPECT_EQ(throughTls, inClear);
}

// A receive over TLS waits in the kernel a slice at a time: a reply that
// comes a byte at a time, in many records, is read whole, and a server that
// stops answering ends the call with the time-out once its limit has passed
// (not before it, nor a whole limit after it).
TEST_F(Tls, AReplyInManyRecordsIsReadWholeAndASilentServerTimesTheCallOut) {
    ScriptedServer behindTls;
    // The chunk size of 1 makes the server send single bytes. The relay encrypts whatever one
    // receive gives it in one write, so the reply reaches the client spread over many TLS records.
    // The second request is read and then left without an answer.
    behindTls.AcceptHandshake()
        .ExpectRequest()
        .Reply({}, {}, "came a byte at a time", 1)
        .ExpectRequest()
        .Stall();
    behindTls.Start();
    TlsRelay relay(local.serverCertificate, local.serverKey, behindTls.Port());
    ASSERT_TRUE(relay.Error().isEmpty()) << qPrintable(relay.Error());
    SetProcessTlsSettings(Trusting(local));
    TZQRWinsock session;
    // The client connects to the relay's port, not to the scripted server's, which speaks no TLS.
    const int handle = session.NetworkConnect(false, QStringLiteral("127.0.0.1"), relay.Port(), 30);
    TParams params;
    params[0]->SetPType(TParamType::literal);
    params[0]->SetValue(QStringLiteral("anything"));
    QString sec;
    QString app;
    EXPECT_EQ(session.tCall(handle, ServerProcedure::ExampleEchoString, QStringLiteral("0"),
                            &params, sec, app, 10),
              u"came a byte at a time");

    // Taken after the first call, so that only the wait for the silent server is measured.
    const auto start = std::chrono::steady_clock::now();
    try {
        // The last argument is the call's limit in seconds: 1 here, against 10 for the call that
        // is answered.
        session.tCall(handle, ServerProcedure::ExampleEchoString, QStringLiteral("0"), &params, sec,
                      app, 1);
        ADD_FAILURE() << "the call to a silent server returned";
    } catch (const ELinkorError& error) {
        EXPECT_EQ(error.Code(), SocketCode::TimedOut) << qPrintable(error.Message());
    }
    const auto took = std::chrono::steady_clock::now() - start;
    // The window around the limit of 1000 ms: 10 ms early is allowed for clock rounding, and up to
    // 1.5 s late for a busy machine. A call that ends after 1050 ms passes; one that gives up
    // after 500 ms does not.
    EXPECT_GE(took, std::chrono::milliseconds(990));
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    session.NetworkDisconnect(handle);
}

// Waits, at most `limit`, until the server has closed `fd`.
bool ClosedByServer(int fd, std::chrono::steady_clock::time_point limit) {
    char byte = 0;
    // The count of rounds is a second bound: a poll that keeps failing at once ends the loop after
    // 1000 tries instead of spinning until the limit.
    for (int round = 0; round < 1000 && std::chrono::steady_clock::now() < limit; ++round) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            limit - std::chrono::steady_clock::now());
        pollfd entry{fd, POLLIN, 0};
        // The time may run out between the loop's check and this line. The floor of 1 ms keeps a
        // negative value from reaching poll, which would take it as a wait without end.
        if (::poll(&entry, 1, static_cast<int>(std::max<qint64>(left.count(), 1))) > 0) {
            // 0 is an orderly close and -1 an error such as a reset; both count as closed. A byte
            // that arrives means that the server spoke instead, and the answer is false.
            return ::recv(fd, &byte, 1, 0) <= 0;
        }
    }
    return false;
}

// A client that never starts its handshake, and one that stops halfway
// through its first record, hold the server's TLS connections only until the
// handshake limit (five seconds); meanwhile others sign on and call.
TEST_F(Tls, AHandshakeNotStartedOrNotFinishedIsDroppedAtItsLimitWhileOthersAreServed) {
    // Taken before the connections are made, so the server cannot have started its own limit
    // earlier than this.
    const auto start = std::chrono::steady_clock::now();
    const int silent = ConnectToLoopback(server->Port());
    const int halfway = ConnectToLoopback(server->Port());
    ASSERT_GE(silent, 0);
    ASSERT_GE(halfway, 0);
    // Three of the five bytes of a TLS record header. The length has not come yet, so the server
    // can only go on waiting.
    ASSERT_EQ(::send(halfway, "\x16\x03\x01", 3, MSG_NOSIGNAL), 3);

    SetProcessTlsSettings(Trusting(local));
    TRPCLinkor component;
    Aim(component, QStringLiteral("127.0.0.1"), server->Port());
    // Signs on while both idle connections are still open, which a server busy with one handshake
    // at a time could not allow.
    ASSERT_FALSE(ConnectError(component)) << qPrintable(component.RPCLError());
    EXPECT_EQ(Echo(component, QStringLiteral("served meanwhile")), u"served meanwhile");
    component.SetConnected(false);

    // One point in time for both waits: the second gets what the first has left, not another 15 s.
    // That is well past the five seconds of the handshake limit, yet still ends a test whose
    // server keeps the connections.
    const auto limit = start + std::chrono::seconds(15);
    EXPECT_TRUE(ClosedByServer(silent, limit)) << "the silent connection was kept";
    EXPECT_TRUE(ClosedByServer(halfway, limit)) << "the unfinished handshake was kept";
    // The limit's timer is a coarse one, which may fire up to 5 % early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4700));
    ::close(silent);
    ::close(halfway);
}

// The parameter is the host as the user would give it, which is also the name that the certificate
// is checked against.
class TlsServerNames : public Tls, public testing::WithParamInterface<const char*> {};

TEST_P(TlsServerNames, SignsOnAndCallsOverTls) {
    SetProcessTlsSettings(Trusting(local));
    TRPCLinkor component;
    // No peer name is set, so a sign-on shows that the certificate was accepted for this very
    // host.
    Aim(component, QString::fromLatin1(GetParam()), server->Port());
    ASSERT_FALSE(ConnectError(component)) << qPrintable(component.RPCLError());
    EXPECT_TRUE(component.Connected());
    EXPECT_EQ(Echo(component, QStringLiteral("over TLS")), QStringLiteral("over TLS"));
    component.SetConnected(false);
    EXPECT_FALSE(component.Connected());
}

// The same sign-on made without blocking: the event loop turns until the component has connected
// or failed, at most WaitMs. The call after it shows that a connection opened this way serves
// ordinary calls.
TEST_P(TlsServerNames, SignsOnAndCallsOverTlsThroughTheEventLoop) {
    SetProcessTlsSettings(Trusting(local));
    TRPCLinkor component;
    Aim(component, QString::fromLatin1(GetParam()), server->Port());
    const std::optional<ConnectFailure> failure = ConnectWithoutWaiting(component, WaitMs);
    ASSERT_FALSE(failure) << qPrintable(failure->text);
    EXPECT_TRUE(component.Connected());
    EXPECT_EQ(Echo(component, QStringLiteral("over TLS")), QStringLiteral("over TLS"));
}

// The certificate lists the address as an IP entry and the name as a DNS entry, so the two values
// test both kinds of match.
INSTANTIATE_TEST_SUITE_P(AddressAndName, TlsServerNames, testing::Values("127.0.0.1", "localhost"));

// Nothing is set for the process or for the component here, so that the registry values are what
// decides.
TEST_F(Tls, TheMachineSettingsTurnItOn) {
    RegistrySandbox registry;
    const QString key = QStringLiteral("Software\\Mervo\\Linkor");
    WriteRegistryString(RegistryRoot::LocalMachine, key, QStringLiteral("UseTLS"),
                        QStringLiteral("1"));
    WriteRegistryString(RegistryRoot::LocalMachine, key, QStringLiteral("TLSCAFile"), local.ca);
    // Looked at before connecting, so that a setting read wrongly is told apart from a connection
    // that fails.
    const TlsSettings settings = ActiveTlsSettings();
    EXPECT_TRUE(settings.enabled);
    EXPECT_EQ(settings.caFile, local.ca);

    TRPCLinkor component;
    Aim(component, QStringLiteral("127.0.0.1"), server->Port());
    ASSERT_FALSE(ConnectError(component)) << qPrintable(component.RPCLError());
    EXPECT_EQ(Echo(component, QStringLiteral("set by the machine")),
              QStringLiteral("set by the machine"));
}

// TLS is each component's: one speaks it to its server while another of the
// same program speaks plain to a server that does not; unset, a component
// takes the process's settings.
TEST_F(Tls, EachComponentHasItsOwnSettings) {
    DemoServerProcess plain;
    ASSERT_TRUE(plain.Start()) << qPrintable(plain.Error());
    TRPCLinkor secured;
    secured.SetTls(Trusting(local));
    Aim(secured, QStringLiteral("127.0.0.1"), server->Port());
    TRPCLinkor clear;
    // Default settings given explicitly are not the same as none: they keep this component in the
    // clear, where an unset one would follow the process.
    clear.SetTls(TlsSettings{});
    Aim(clear, QStringLiteral("127.0.0.1"), plain.Port());
    // Settings that would fail both components if either used them: `secured` would not trust its
    // server's authority, and `clear` would start a handshake with a server that speaks none.
    SetProcessTlsSettings(Trusting(elsewhere));

    ASSERT_FALSE(ConnectError(secured)) << qPrintable(secured.RPCLError());
    ASSERT_FALSE(ConnectError(clear)) << qPrintable(clear.RPCLError());
    EXPECT_EQ(Echo(secured, QStringLiteral("over TLS")), QStringLiteral("over TLS"));
    EXPECT_EQ(Echo(clear, QStringLiteral("in clear")), QStringLiteral("in clear"));

    // Never connected; only the settings it falls back on are read.
    TRPCLinkor unset;
    EXPECT_EQ(unset.Tls().caFile, elsewhere.ca);
}

// The name checked is the one the settings give when they give one: the
// server's own behind a tunnel's loopback end.
TEST_F(Tls, ThePeerNameIsTheOneChecked) {
    struct Case {
        const char* peerName;
        bool signsOn;
    };
    // Address, server and trusted authority are the same in both cases; only the name to check
    // differs. The certificate covers localhost, so the first signs on, and it does not cover
    // elsewhere.invalid, so the second is refused although the address itself would match.
    for (const Case& c : {Case{"localhost", true}, Case{"elsewhere.invalid", false}}) {
        SCOPED_TRACE(c.peerName);
        TlsSettings settings = Trusting(local);
        settings.peerName = QString::fromLatin1(c.peerName);
        TRPCLinkor component;
        component.SetTls(settings);
        Aim(component, QStringLiteral("127.0.0.1"), server->Port());
        const std::optional<ELinkorError> error = ConnectError(component);
        EXPECT_EQ(!error.has_value(), c.signsOn) << qPrintable(component.RPCLError());
        if (error) {
            // The message has to give the name that was checked, not the address that was dialled.
            EXPECT_TRUE(error->Mnemonic().contains(QStringLiteral("elsewhere.invalid")))
                << qPrintable(error->Message());
        }
    }
}

TEST_F(Tls, AServerThatAsksForAClientCertificateTakesOurs) {
    DemoServerProcess demanding;
    DemoServerProcess::Options options = TlsServerOptions(local);
    // The server accepts client certificates of the `local` authority, which issued the one
    // presented below.
    options.extraArguments << QStringLiteral("--tls-client-ca") << local.ca;
    ASSERT_TRUE(demanding.Start(options)) << qPrintable(demanding.Error());

    TlsSettings settings = Trusting(local);
    settings.clientCertificate = local.clientCertificate;
    settings.clientKey = local.clientKey;
    SetProcessTlsSettings(settings);
    TRPCLinkor withCertificate;
    Aim(withCertificate, QStringLiteral("127.0.0.1"), demanding.Port());
    ASSERT_FALSE(ConnectError(withCertificate)) << qPrintable(withCertificate.RPCLError());
    EXPECT_EQ(Echo(withCertificate, QStringLiteral("known")), QStringLiteral("known"));
    withCertificate.SetConnected(false);

    // Same server and same trust, but no certificate to present: what changed is the only reason
    // left for the refusal. Just the failure is checked, not its code or wording.
    SetProcessTlsSettings(Trusting(local));
    TRPCLinkor without;
    Aim(without, QStringLiteral("127.0.0.1"), demanding.Port());
    EXPECT_TRUE(ConnectError(without));
    EXPECT_FALSE(without.Connected());
    EXPECT_FALSE(without.RPCLError().isEmpty());
}

TEST_F(Tls, AVisitorSignsOnAcrossTwoServersThatSpeakTls) {
    SetProcessTlsSettings(Trusting(local));
    TRPCLinkor user;
    Aim(user, QStringLiteral("127.0.0.1"), server->Port());
    user.SetRemoteProcedure(ServerProcedure::SetVisitor);
    // The component has not been connected before this; the call does that by itself. Its one
    // result is the token with which the user's own server vouches for the visitor.
    user.Call();
    ASSERT_EQ(user.Results().size(), 1) << qPrintable(user.RPCLError());
    const QString token = user.Results().at(0);
    user.SetConnected(false);

    DemoServerProcess remote;
    DemoServerProcess::Options options = TlsServerOptions(local);
    options.seed = DemoServerProcess::Seed::Remote;
    // The remote server checks the token with the user's server, and does so as a TLS client of
    // its own. It therefore needs that server's address and an authority to trust, apart from the
    // certificate it shows its own visitors.
    options.extraArguments << QStringLiteral("--authenticating-server") << server->Address()
                           << QStringLiteral("--authenticating-server-tls-ca") << local.ca;
    ASSERT_TRUE(remote.Start(options)) << qPrintable(remote.Error());
    TRPCLinkor visitor;
    Aim(visitor, QStringLiteral("127.0.0.1"), remote.Port());
    // Has to follow Aim, which put the demo codes in: the visitor must get in by the token alone.
    visitor.SetAccessVerifyCodes({});
    visitor.SetSecurityPhrase(QStringLiteral("Owls over Rome^") + token);
    ASSERT_FALSE(ConnectError(visitor)) << qPrintable(visitor.RPCLError());
    // Shows that the sign-on ended at the second server and not at the one that gave the token.
    EXPECT_EQ(visitor.LogIn()->DomainName(), QStringLiteral("REMOTE.QVN.SAMPLE"));
    EXPECT_EQ(Echo(visitor, QStringLiteral("visiting")), QStringLiteral("visiting"));
}

// One way for a handshake to fail: `name` becomes part of the test's name, `peer` picks what is at
// the other end, `host` is what the component dials, and `saying` is the part of the message that
// tells this failure from the others.
struct FailureCase {
    const char* name;
    enum class Peer {
        TlsServerElsewhere,
        TlsServerTrustingOtherCa,
        PlaintextServer,
        ClosingServer
    } peer;
    const char* host;
    const char* saying;
};

class TlsFailures : public Tls, public testing::WithParamInterface<FailureCase> {
  protected:
    void SetUp() override {
        Tls::SetUp();
        // A fatal failure in the base's set-up returns only from that function. Without this check
        // a peer would be started with certificates that may not exist.
        if (!HasFatalFailure()) {
            port = StartPeer(demo, closing);
            Aim(component, QString::fromLatin1(GetParam().host), port);
        }
    }
    // Starts the peer of the case and trusts what it asks; its port.
    int StartPeer(DemoServerProcess& demo, ScriptedServer& closing) {
        // Each case spoils one thing and leaves the rest right, so that the message tested can
        // have only that cause.
        switch (GetParam().peer) {
            case FailureCase::Peer::TlsServerElsewhere:
                EXPECT_TRUE(demo.Start(TlsServerOptions(elsewhere))) << qPrintable(demo.Error());
                // The authority is trusted, so the name alone is wrong.
                SetProcessTlsSettings(Trusting(elsewhere));
                return demo.Port();
            case FailureCase::Peer::TlsServerTrustingOtherCa:
                // The reverse: the shared server's certificate covers the address, but it comes
                // from an authority that the client does not trust.
                SetProcessTlsSettings(Trusting(elsewhere));
                return server->Port();
            case FailureCase::Peer::PlaintextServer:
                EXPECT_TRUE(demo.Start()) << qPrintable(demo.Error());
                SetProcessTlsSettings(Trusting(local));
                return demo.Port();
            case FailureCase::Peer::ClosingServer:
                // The script is a single step, and its last part is played again on later
                // connections, so a repeated attempt is hung up on as well.
                closing.Close();
                closing.Start();
                SetProcessTlsSettings(Trusting(local));
                return closing.Port();
        }
        return 0;
    }

    // Both peers are made for every case but stay idle unless StartPeer starts them.
    DemoServerProcess demo;
    ScriptedServer closing;
    TRPCLinkor component;
    // Kept for the tests, which look for it in the error's text.
    int port = 0;
};

TEST_P(TlsFailures, FailTheConnectSayingWhich) {
    const FailureCase& c = GetParam();
    const std::optional<ELinkorError> error = ConnectError(component);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code(), LinkorCode::TlsHandshakeFailed);
    EXPECT_TRUE(error->Mnemonic().contains(QLatin1String(c.saying)))
        << qPrintable(error->Message());
    // The action names the end that was dialled: for port 40001, the text searched for is
    // ":40001".
    EXPECT_TRUE(error->Action().contains(QStringLiteral(":%1").arg(port)));
    EXPECT_FALSE(component.Connected());
    // The caller can learn of the failure from the error or from the component; both must give the
    // same text.
    EXPECT_EQ(component.RPCLError(), error->Message());
}

// Takes the same cases through the connect that does not block. Here the failure carries one text,
// so the reason and the port are both looked for in it, where the blocking test finds them in
// separate parts of the error.
TEST_P(TlsFailures, FailTheConnectThroughTheEventLoopSayingTheSame) {
    const FailureCase& c = GetParam();
    const std::optional<ConnectFailure> failure = ConnectWithoutWaiting(component, WaitMs);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, LinkorCode::TlsHandshakeFailed) << qPrintable(failure->text);
    EXPECT_TRUE(failure->text.contains(QLatin1String(c.saying))) << qPrintable(failure->text);
    EXPECT_TRUE(failure->text.contains(QStringLiteral(":%1").arg(port)))
        << qPrintable(failure->text);
    EXPECT_FALSE(component.Connected());
    // A failed attempt must also be over: a component still marked as connecting would not be back
    // in its idle state.
    EXPECT_FALSE(component.IsConnecting());
    EXPECT_EQ(component.RPCLError(), failure->text);
}

// Four cases for two tests make eight runs. The function at the end names each after its case
// instead of its index, as in FailTheConnectSayingWhich/UnknownCa; the names must be unique and
// free of spaces and punctuation for the test library to take them.
INSTANTIATE_TEST_SUITE_P(
    Handshakes, TlsFailures,
    testing::Values(FailureCase{"WrongHostName", FailureCase::Peer::TlsServerElsewhere, "127.0.0.1",
                                "was not issued for \"127.0.0.1\""},
                    FailureCase{"UnknownCa", FailureCase::Peer::TlsServerTrustingOtherCa,
                                "127.0.0.1", "is not trusted"},
                    FailureCase{"PlaintextServer", FailureCase::Peer::PlaintextServer, "127.0.0.1",
                                "does not speak TLS"},
                    FailureCase{"ServerThatHangsUp", FailureCase::Peer::ClosingServer, "127.0.0.1",
                                "closed the connection during the TLS handshake"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
