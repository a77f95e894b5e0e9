// The token request from the client's side: the body it posts, the
// attributes it reads, the address it asks, and every way the request can
// fail, against a scripted HTTPS server on loopback.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>

#include "linkor/base/MFunStr.h"
#include "linkor/token/FedoAttributes.h"
#include "linkor/token/HttpsTokenSource.h"
#include "linkor/token/LocalNames.h"
#include "linkor/token/TokenRequest.h"
#include "linkor/token/TokenRequestBody.h"
#include "linkor/token/TokenServiceSettings.h"
#include "linkor/token/ZQRFedo.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/support/TimerTicks.h"
#include "tests/token/ScriptedHttpsServer.h"
#include "tests/token/TestPki.h"

using namespace std::chrono_literals;

namespace {

// Upper bound for the waits on a condition. They return as soon as the condition holds, so a
// passing run does not take this long.
constexpr int WaitMs = 10'000;

TEST(TokenRequestBody, IsTheValidateRequestByteForByte) {
    // The adjacent literals join without line breaks, so each byte counts, including the single
    // space after the closing RequestType tag. The three names given below land in the host and
    // last path segment of the AppliesTo address and in the host of the Issuer address.
    const QByteArray expected =
        "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:ns=\"http://docs.oasis-open.org/ws-sx/ws-trust/200512\"><soapenv:Header/>"
        "<soapenv:Body><ns:RequestSecurityToken><ns:Base><wss:TLS xmlns:wss=\""
        "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\"/>"
        "</ns:Base><wsp:AppliesTo xmlns:wsp=\"http://schemas.xmlsoap.org/ws/2004/09/policy\">"
        "<wsa:EndpointReference xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">"
        "<wsa:Address>https://ws1.test.domain/Vantel_RPC_Linkor/QvnSample1</wsa:Address>"
        "</wsa:EndpointReference></wsp:AppliesTo><ns:Issuer><wsa:Address "
        "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">"
        "https://sts.test.domain/Issuer/smtoken/SAML2</wsa:Address></ns:Issuer>"
        "<ns:RequestType>http://schemas.xmlsoap.org/ws/2005/02/trust/Validate</ns:RequestType>"
        " </ns:RequestSecurityToken></soapenv:Body></soapenv:Envelope>";
    EXPECT_EQ(
        CreatePost(TokenRequestBody(QStringLiteral("ws1.test.domain"), QStringLiteral("QvnSample1"),
                                    QStringLiteral("sts.test.domain"))),
        expected);
}

TEST(TokenRequestBody, AnEmptyComputerNameLeavesTheHostEmptyAndNamesAreEscaped) {
    const QString body =
        TokenRequestBody(QString(), QStringLiteral("a&b<c>.exe"), QStringLiteral("sts"));
    // With no computer name the host between the slashes vanishes, giving three slashes in a row,
    // and the request is still built. In the program name a&b<c>.exe the three markup characters
    // become entities, so the name cannot break the XML around it.
    EXPECT_TRUE(body.contains(QStringLiteral(
        "<wsa:Address>https:///Vantel_RPC_Linkor/a&amp;b&lt;c&gt;.exe</wsa:Address>")));
}

// One token text and the marker to look for in it. The name becomes the suffix of the generated
// test's name, so it has to be unique within the suite.
struct ExtractionCase {
    const char* name;
    QString token;
    QString marker;
    QString expected;
};

const QString Open = QStringLiteral("<saml:AttributeValue>");
const QString Close = QStringLiteral("</saml:AttributeValue>");
const QString SubjectId = FedoMarker::LogonName;

class Extraction : public testing::TestWithParam<ExtractionCase> {};

TEST_P(Extraction, TakesTheValueAsTheMarkersDelimitIt) {
    EXPECT_EQ(ExtractFedoAttribute(GetParam().token, GetParam().marker), GetParam().expected);
}

// The marker cuts the token into sections, and the value is sought only in the section after the
// first marker. With the subject-id marker twice, that section ends at the second one: FIRST is
// found in the first such case, while in the next case the section is a single space and LATE is
// not taken. A missing opening tag gives an empty value, but a missing closing tag lets the value
// run to the end, as with "rest".
INSTANTIATE_TEST_SUITE_P(
    Attributes, Extraction,
    testing::Values(
        ExtractionCase{"UpnWithFurtherAttributes",
                       "<x><saml:Attribute Name=\"upn\" NameFormat=\"basic\" Extra=\"1\">" + Open +
                           "jdoe@test.domain" + Close + "</saml:Attribute></x>",
                       FedoMarker::ADUPN, "jdoe@test.domain"},
        ExtractionCase{"SubjectIdTwiceGivesWhatLiesBetweenTheFirstTwo",
                       SubjectId + "\">" + Open + "FIRST" + Close + SubjectId + "\">" + Open +
                           "SECOND" + Close,
                       SubjectId, "FIRST"},
        ExtractionCase{"AValueOnlyAfterTheSecondMarkerIsNotTaken",
                       SubjectId + " " + SubjectId + "\">" + Open + "LATE" + Close, SubjectId, ""},
        ExtractionCase{
            "SecidAsWritten",
            "<saml:Attribute Name=\"urn:qz:pld:iam:secid\">" + Open + "S-1-5-21-1" + Close,
            FedoMarker::SECID, "S-1-5-21-1"},
        ExtractionCase{"NoTrimmingNoEntityDecoding",
                       "<saml:Attribute Name=\"upn\">" + Open + " a&amp;b " + Close,
                       FedoMarker::ADUPN, " a&amp;b "},
        ExtractionCase{"MarkersAreCaseSensitive",
                       "<SAML:Attribute Name=\"UPN\">" + Open + "x" + Close, FedoMarker::ADUPN, ""},
        ExtractionCase{"TheUpnMarkerEndsWithItsQuote",
                       "<saml:Attribute Name=\"upnx\">" + Open + "x" + Close, FedoMarker::ADUPN,
                       ""},
        ExtractionCase{"NoOpeningValueTag", "<saml:Attribute Name=\"upn\">plain" + Close,
                       FedoMarker::ADUPN, ""},
        ExtractionCase{"NoClosingValueTagRunsToTheEnd",
                       "<saml:Attribute Name=\"upn\">" + Open + "rest", FedoMarker::ADUPN, "rest"},
        ExtractionCase{"MissingMarker", Open + "x" + Close, FedoMarker::SECID, ""},
        ExtractionCase{"EmptyToken", "", FedoMarker::ADUPN, ""}),
    [](const testing::TestParamInfo<ExtractionCase>& info) {
        // googletest accepts only letters, digits and underscores here, which is why the case
        // names are written as one word.
        return std::string(info.param.name);
    });

TEST(TokenServiceAddress, IsTheFirstValueWhateverItsNameCutAtItsFirstEquals) {
    RegistrySandbox registry;
    EXPECT_EQ(GetSTSServer(), QStringLiteral("https://localhost:9301/STS/RequestSecurityToken"))
        << "no key: the default, on this computer";
    EXPECT_FALSE(TokenServiceConfigured());

    // Writing just the CA file is enough to turn the default address off: the service key now
    // exists but holds no value of its own, and the result is empty instead of localhost.
    WriteRegistryString(RegistryRoot::LocalMachine, TokenServiceKey::Tls, TokenServiceKey::CAFile,
                        QStringLiteral("/ca.pem"));
    EXPECT_TRUE(GetSTSServer().isEmpty()) << "a key with no value names no service";

    // Zulu is written before Alpha although it sorts after it, so the check below tells the order
    // of writing from the order of names.
    WriteRegistryString(RegistryRoot::LocalMachine, TokenServiceKey::Service,
                        QStringLiteral("Zulu"), QStringLiteral("https://first.example/STS?a=1"));
    WriteRegistryString(RegistryRoot::LocalMachine, TokenServiceKey::Service,
                        QStringLiteral("Alpha"), QStringLiteral("https://second.example/STS"));
    // The address ends before its first equals sign: "STS?a=1" becomes "STS?a". A service address
    // with a query value would therefore lose everything from that sign on.
    EXPECT_EQ(GetSTSServer(), QStringLiteral("https://first.example/STS?a"));
    EXPECT_TRUE(TokenServiceConfigured());
}

// A user provisioned for a scripted token service, with the demo PKI.
class TokenRequest : public testing::Test {
  protected:
    // A failed assertion here keeps the test body from running, so a test never starts with a
    // broken PKI or a server that does not listen. The values written are the working set; the
    // failure tests overwrite one of them each.
    void SetUp() override {
        ASSERT_TRUE(pki.Valid()) << pki.Error().toStdString();
        ASSERT_TRUE(server.Listening());
        ProvisionTokenClient(server.Url(), pki.CaFile(), pki.ClientCertificate("jdoe"),
                             pki.ClientKey("jdoe"));
    }

    // Members are built in this order and destroyed in reverse: the sandbox is in place before
    // anything is provisioned and outlives the rest, and the server needs the finished PKI for its
    // own construction.
    RegistrySandbox registry;
    TestPki pki;
    ScriptedHttpsServer server{pki};
};

TEST_F(TokenRequest, PostsTheBodyAsPlainTextAndTakesTheXmlReplyAsOneLine) {
    // The reply mixes CR LF and bare LF breaks, one of them directly between two tags, and leaves
    // out the secid attribute on purpose for the checks below.
    server.body =
        "<r xmlns:saml=\"urn:oasis:names:tc:SAML:2.0:assertion\">\r\n<saml:Attribute "
        "Name=\"upn\"><saml:AttributeValue>jdoe@x</saml:AttributeValue>"
        "</saml:Attribute>\n<saml:Attribute "
        "Name=\"urn:oasis:names:tc:xspa:1.0:subject:subject-id\">"
        "<saml:AttributeValue>JDOE</saml:AttributeValue></saml:Attribute>\r\n</r>\n";
    // The constructor makes the request and waits for it, so the server has to be scripted before
    // this line.
    const TZQRFedoToken holder(nullptr, 10s);

    EXPECT_EQ(server.Requests(), 1);
    // The third name is the bare host of the provisioned address, without scheme, port or path.
    // The request fills in all three names itself; the holder is given none of them.
    EXPECT_EQ(server.LastBody(), CreatePost(TokenRequestBody(
                                     GetLocalComputerName(std::chrono::seconds(30)),
                                     QStringLiteral("token_tests"), QStringLiteral("127.0.0.1"))));
    EXPECT_TRUE(server.LastHeaders().startsWith("POST /STS/RequestSecurityToken HTTP/1.1\r\n"));
    EXPECT_TRUE(server.LastHeaders().toLower().contains("\r\ncontent-type: text/plain\r\n"));
    // CR and LF are the only characters taken out. Spaces inside the tags stay, otherwise the
    // comparison with the served body would fail.
    EXPECT_EQ(holder.FedoToken(), QString::fromUtf8(server.body).remove('\r').remove('\n'));
    EXPECT_TRUE(holder.FedoToken().contains(QStringLiteral("assertion\"><saml:Attribute")))
        << "line breaks are removed, not replaced";
    EXPECT_EQ(holder.FedoADUPN(), QStringLiteral("jdoe@x"));
    EXPECT_EQ(holder.FedoLogonName(), QStringLiteral("JDOE"));
    EXPECT_TRUE(holder.FedoSECID().isEmpty())
        << "a missing marker leaves only that attribute empty";
    EXPECT_EQ(SharedTokenText(), holder.FedoToken());
}

TEST_F(TokenRequest, WritingTheTokenOfAHolderThatHasOneSendsNoRequest) {
    server.body =
        "<saml:Attribute "
        "Name=\"upn\"><saml:AttributeValue>a</saml:AttributeValue></saml:Attribute>";
    // The root element declares the saml prefix. Without it the reply would be refused, as the
    // UndeclaredPrefix case shows, and the holder would have no token to keep.
    server.body.prepend("<r xmlns:saml=\"urn:oasis:names:tc:SAML:2.0:assertion\">").append("</r>");
    TZQRFedoToken holder(nullptr, 10s);
    const QString token = holder.FedoToken();
    // The rule under test holds for a holder that already has a token, so an empty one must stop
    // the test here.
    ASSERT_FALSE(token.isEmpty());
    // Both setters disregard their argument. The request count stays at 1, the token stays as
    // received, and the attribute is again "a", taken from that token.
    holder.SetFedoToken(QStringLiteral("ignored"));
    holder.SetFedoADUPN(QStringLiteral("ignored"));
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_EQ(holder.FedoToken(), token);
    EXPECT_EQ(holder.FedoADUPN(), QStringLiteral("a")) << "writing re-extracts, never stores";
}

// A reply that must not count as a token: the HTTP status and the body the server sends.
struct FailedReply {
    const char* name;
    int status;
    QByteArray body;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring a second testing::Test
// base beside the one the fixture already has.
class RefusedReply : public TokenRequest, public testing::WithParamInterface<FailedReply> {};

TEST_P(RefusedReply, GivesNoToken) {
    server.status = GetParam().status;
    server.body = GetParam().body;
    const TZQRFedoToken holder(nullptr, 10s);
    // One request shows that the connection worked and the reply itself was turned down, and also
    // that a refused reply is not asked for again.
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_TRUE(holder.FedoToken().isEmpty());
    EXPECT_TRUE(holder.FedoSECID().isEmpty());
}

// Status 200 is not enough: the body must be one well-formed XML document with its prefixes
// declared. The error page leaves br open and lacks its last bracket, "<r/><r/>" has two roots,
// and a document type declaration is refused even though the entity it defines would resolve.
INSTANTIATE_TEST_SUITE_P(
    Replies, RefusedReply,
    testing::Values(FailedReply{"ErrorPage", 200, "<html><body>Sign in<br></body></html"},
                    FailedReply{"NotXmlAtAll", 200, "token=abc"}, FailedReply{"EmptyBody", 200, ""},
                    FailedReply{"XmlWithAnErrorStatus", 500, "<soapenv:Fault>no</soapenv:Fault>"},
                    FailedReply{"DocumentTypeDeclaration", 200,
                                "<!DOCTYPE r [<!ENTITY a \"b\">]><r>&a;</r>"},
                    FailedReply{"TwoDocuments", 200, "<r/><r/>"},
                    FailedReply{"UndeclaredPrefix", 200, "<saml:r/>"}),
    [](const testing::TestParamInfo<FailedReply>& info) { return std::string(info.param.name); });

TEST_F(TokenRequest, ARefusedConnectionGivesNoToken) {
    // Port 0 lets the system choose a free port. Once the listener is closed nobody answers there,
    // so connecting to that port is refused instead of running into the limit.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    WriteRegistryString(RegistryRoot::LocalMachine, TokenServiceKey::Service,
                        QStringLiteral("Service"),
                        QStringLiteral("https://127.0.0.1:%1/STS/RequestSecurityToken").arg(port));
    EXPECT_TRUE(TZQRFedoToken(nullptr, 10s).FedoToken().isEmpty());
}

TEST_F(TokenRequest, AServiceCertificateFromAnotherCaFailsTheHandshakeAndSendsNothing) {
    TestPki other;
    ASSERT_TRUE(other.Valid()) << other.Error().toStdString();
    // Replaces the CA file SetUp wrote, while the server keeps its certificate from the first PKI.
    // The client then has no trust anchor for it.
    WriteRegistryString(RegistryRoot::LocalMachine, TokenServiceKey::Tls, TokenServiceKey::CAFile,
                        other.CaFile());
    // "<r/>" is a well-formed reply that would make a non-empty token, so the empty token below
    // can only come from the request not getting through.
    server.body = "<r/>";
    EXPECT_TRUE(TZQRFedoToken(nullptr, 10s).FedoToken().isEmpty());
    EXPECT_EQ(server.Requests(), 0);
}

TEST_F(TokenRequest, AnUnreadableClientCertificateAsksNothing) {
    // The certificate stays valid and only the key's path leads nowhere. That alone stops the
    // request; it is not sent without a client certificate instead.
    WriteRegistryString(RegistryRoot::CurrentUser, TokenServiceKey::Tls, TokenServiceKey::KeyFile,
                        pki.File(QStringLiteral("missing.key")));
    server.body = "<r/>";
    EXPECT_TRUE(TZQRFedoToken(nullptr, 10s).FedoToken().isEmpty());
    EXPECT_EQ(server.Requests(), 0);
}

TEST_F(TokenRequest, AStalledServiceIsGivenUpAtTheLimitWhileTimersGoOn) {
    server.stall = true;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    QElapsedTimer elapsed;
    elapsed.start();
    // Blocks for the 500 ms limit. The scripted server lives on this same thread, so it can take
    // the request only because the wait turns the event loop.
    const TZQRFedoToken holder(nullptr, 500ms);
    EXPECT_TRUE(holder.FedoToken().isEmpty());
    EXPECT_EQ(server.Requests(), 1);
    // The lower bound sits 50 ms under the limit to allow for timer rounding; the upper one is
    // loose, so a slow machine does not fail the test.
    EXPECT_GE(elapsed.elapsed(), 450);
    EXPECT_LT(elapsed.elapsed(), 10000);
    EXPECT_GT(ticks, 0) << "the application's timers run during the wait";
}

TEST_F(TokenRequest, OnlyHttpsIsAsked) {
    // Only the scheme changes. Host and port still lead to the listening server, so zero requests
    // means the address was turned down before asking.
    WriteRegistryString(RegistryRoot::LocalMachine, TokenServiceKey::Service,
                        QStringLiteral("Service"),
                        QString(server.Url()).replace("https:", "http:"));
    EXPECT_TRUE(TZQRFedoToken(nullptr, 10s).FedoToken().isEmpty());
    EXPECT_EQ(server.Requests(), 0);
}

// The request through the event loop: what it posts and what it takes are
// the waiting request's.
TEST_F(TokenRequest, StartedWithoutWaitingAsksAndAnswersAsTheWaitingRequestDoes) {
    server.body =
        "<r xmlns:saml=\"urn:oasis:names:tc:SAML:2.0:assertion\">\r\n<saml:Attribute "
        "Name=\"upn\"><saml:AttributeValue>jdoe@x</saml:AttributeValue></saml:Attribute>\n"
        "<saml:Attribute Name=\"urn:qz:pld:iam:secid\"><saml:AttributeValue>S-1-5-21-7"
        "</saml:AttributeValue></saml:Attribute></r>\n";
    HttpsTokenSource source;
    const FederatedToken waited = source.Obtain(10s);
    ASSERT_FALSE(waited.Token.isEmpty());
    // The second request overwrites the server's last body, so the first one is copied now for the
    // comparison.
    const QByteArray waitedBody = server.LastBody();

    int heard = 0;
    FederatedToken started;
    // The handle has to be kept until the answer is in: destroying it ends the request and the
    // callback is then never called, as StalledService checks.
    const auto pending = source.StartObtain(10s, [&](FederatedToken token) {
        ++heard;
        started = std::move(token);
    });
    ASSERT_NE(pending, nullptr);
    // StartObtain must return before the callback runs, so a caller can store the handle first.
    EXPECT_EQ(heard, 0) << "the answer comes from the event loop";
    ASSERT_TRUE(QTest::qWaitFor([&heard] { return heard > 0; }, WaitMs));
    EXPECT_EQ(server.Requests(), 2);
    EXPECT_EQ(server.LastBody(), waitedBody);
    EXPECT_EQ(started.Token, waited.Token);
    EXPECT_EQ(started.ADUPN, QStringLiteral("jdoe@x"));
    EXPECT_EQ(started.SECID, QStringLiteral("S-1-5-21-7"));
    // The reply carries no subject-id attribute, so the logon name stays empty while the other two
    // are filled.
    EXPECT_TRUE(started.LogonName.isEmpty());
    EXPECT_EQ(SharedTokenText(), started.Token);
    // Gives a wrongly repeated answer the chance to arrive before the count is checked once more.
    ASSERT_TRUE(EventLoopTurned(WaitMs));
    EXPECT_EQ(heard, 1);
}

TEST_F(TokenRequest, StartedWithoutWaitingAnAddressNotToAskAnswersNoTokenFromTheEventLoop) {
    WriteRegistryString(RegistryRoot::LocalMachine, TokenServiceKey::Service,
                        QStringLiteral("Service"),
                        QString(server.Url()).replace("https:", "http:"));
    int heard = 0;
    FederatedToken started;
    // A value the callback has to overwrite. Without it an empty token would look the same whether
    // or not an answer was delivered.
    started.Token = QStringLiteral("stale");
    // The temporary source is gone at the end of this statement, before the answer arrives, so a
    // started request must not depend on the source that started it.
    const auto pending = HttpsTokenSource().StartObtain(10s, [&](FederatedToken token) {
        ++heard;
        started = std::move(token);
    });
    // Even an address that is refused straight away is not answered from inside StartObtain;
    // callers meet one order of events in success and failure alike.
    EXPECT_EQ(heard, 0);
    ASSERT_TRUE(QTest::qWaitFor([&heard] { return heard > 0; }, WaitMs));
    EXPECT_TRUE(started.Token.isEmpty());
    EXPECT_EQ(server.Requests(), 0);
}

// A service that takes the request and never answers, and a listener that
// never answers the TLS handshake: the event loop turns while the request
// waits; ending the request is heard by nobody, the limit once, with no token.
enum class Staller { HttpsService, PlainListener };

// endAtLimit chooses how the request ends: true lets its own limit run out, false destroys the
// handle while it still waits.
struct StallCase {
    const char* name;
    Staller staller;
    bool endAtLimit;
};

class StalledService : public TokenRequest, public testing::WithParamInterface<StallCase> {};

TEST_P(StalledService, WaitsBesideTheEventLoopAndEndsAtOnceOrAtTheLimit) {
    QTcpServer plain;
    // The accepted sockets are children of the listener. Declared after it, this vector is
    // destroyed first, so each socket is deleted once and leaves its parent before the listener
    // goes.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    if (GetParam().staller == Staller::PlainListener) {
        ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&plain, &QTcpServer::newConnection, [&plain, &held] {
            // One signal can stand for several connections, hence the loop. The sockets are kept
            // open but never read or written, so the client's handshake gets no answer.
            while (plain.hasPendingConnections()) {
                held.emplace_back(plain.nextPendingConnection());
            }
        });
        WriteRegistryString(RegistryRoot::LocalMachine, TokenServiceKey::Service,
                            QStringLiteral("Service"),
                            QStringLiteral("https://127.0.0.1:%1/STS/RequestSecurityToken")
                                .arg(plain.serverPort()));
    } else {
        server.stall = true;
    }
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(1);
    int heard = 0;
    FederatedToken started;
    started.Token = QStringLiteral("stale");
    // 300 ms runs out well within WaitMs. 60 s is far beyond it, so in the other cases the limit
    // cannot be what ends the request. The source is again a temporary that the request outlives.
    auto pending = HttpsTokenSource().StartObtain(GetParam().endAtLimit ? 300ms : 60s,
                                                  [&](FederatedToken token) {
                                                      ++heard;
                                                      started = std::move(token);
                                                  });
    if (GetParam().endAtLimit) {
        ASSERT_TRUE(QTest::qWaitFor([&heard] { return heard > 0; }, WaitMs));
        EXPECT_TRUE(started.Token.isEmpty());
        EXPECT_GT(ticks, 0) << "the event loop turned meanwhile";
    } else {
        // Ending a request that had not yet gone out would prove little. The HTTPS server counts a
        // request it has read; the plain listener can only show an accepted connection.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return server.Requests() == 1 || !held.empty(); }, WaitMs))
            << "the request reached the service";
        // Three more ticks after the request has arrived show that the event loop turns during the
        // stall itself and not just while connecting.
        const int ticksThen = ticks;
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= ticksThen + 3; }, WaitMs));
        EXPECT_EQ(heard, 0);
        // Destroying the handle is how a caller gives up. It must close the connection and silence
        // the callback.
        pending.reset();
        // Filled only in the plain listener's case, where the test holds the service's end of the
        // connection and can see it close.
        if (!held.empty()) {
            QTcpSocket& peer = *held.front();
            EXPECT_TRUE(QTest::qWaitFor(
                [&peer] { return peer.state() == QAbstractSocket::UnconnectedState; }, WaitMs))
                << "the connection to the service is closed";
        }
    }
    // Lets a late callback show itself while the variables it captures still exist. The count then
    // has to be 1 at the limit and 0 after the handle was destroyed.
    ASSERT_TRUE(EventLoopTurned(WaitMs));
    EXPECT_EQ(heard, GetParam().endAtLimit ? 1 : 0);
}

// Both stallers with both endings: the wait is cut off once after the request was taken and once
// in the middle of the TLS handshake.
INSTANTIATE_TEST_SUITE_P(
    Stallers, StalledService,
    testing::Values(StallCase{"HttpsServiceEnded", Staller::HttpsService, false},
                    StallCase{"HttpsServiceAtTheLimit", Staller::HttpsService, true},
                    StallCase{"PlainListenerEnded", Staller::PlainListener, false},
                    StallCase{"PlainListenerAtTheLimit", Staller::PlainListener, true}),
    [](const testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

// A program's source that only waits keeps working when started.
TEST(FederatedTokenSource, StartedWithoutItsOwnFormObtainsAtOnce) {
    // Overrides Obtain alone, so the StartObtain called below is the base class's, which has to
    // get by with the waiting form.
    struct WaitingSource : FederatedTokenSource {
        FederatedToken Obtain(std::chrono::milliseconds limit) override {
            ++asked;
            askedLimit = limit;
            return {QStringLiteral("t"), QStringLiteral("s"), QStringLiteral("u"),
                    QStringLiteral("n")};
        }
        int asked = 0;
        std::chrono::milliseconds askedLimit{0};
    } source;
    std::optional<FederatedToken> heard;
    const auto pending =
        source.StartObtain(7s, [&heard](FederatedToken token) { heard = std::move(token); });
    // The answer was given before StartObtain returned, so there is nothing left to end and no
    // handle. A caller must not read a null handle as a failure.
    EXPECT_EQ(pending, nullptr);
    ASSERT_TRUE(heard.has_value());
    EXPECT_EQ(heard->Token, QStringLiteral("t"));
    EXPECT_EQ(heard->LogonName, QStringLiteral("n"));
    // One call, with the limit handed on unchanged: 7 s arrives as 7000 ms, and the comparison
    // converts the units.
    EXPECT_EQ(source.asked, 1);
    EXPECT_EQ(source.askedLimit, 7s);
}

}  // namespace
