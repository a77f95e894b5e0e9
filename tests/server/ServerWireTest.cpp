// The server's side of the wire, driven by a plain client that sends what a
// real client never would.
#include <gtest/gtest.h>

#include <memory>

#include <QDeadlineTimer>

#include "DemoServerProcess.h"
#include "WireTestClient.h"
#include "linkor/wire/MessageEncoding.h"
#include "linkor/wire/ServerProcedures.h"

namespace {

// The shared server runs with this idle time. The stalled client waits for it to run out, and the
// keep-alive test derives its pulse from it.
constexpr int IdleTimeoutMs = 1500;

// One server process serves all tests of this fixture, so a test must leave it running. Tests open
// their own connections and share no client state.
class ServerWire : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<DemoServerProcess>();
        DemoServerProcess::Options options;
        options.extraArguments = {"--idle-timeout-ms", QString::number(IdleTimeoutMs)};
        ASSERT_TRUE(server_->Start(options)) << server_->Error().toStdString();
    }
    static void TearDownTestSuite() { server_.reset(); }
    static std::unique_ptr<DemoServerProcess> server_;
};

std::unique_ptr<DemoServerProcess> ServerWire::server_;

// The good-bye gets a reply of its own, which has to be read before waiting for the close.
TEST_F(ServerWire, AcceptsTheHandshakeAndClosesAfterTheGoodBye) {
    WireTestClient client;
    ASSERT_TRUE(client.ConnectAndHandshake(server_->Host(), server_->Port()));
    ASSERT_TRUE(client.Send(BuildByeCommand()));
    const auto reply = client.ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->security.isEmpty());
    EXPECT_TRUE(client.WaitClosed());
}

// The first row cannot be framed; the second is a well-formed call, but arrives before the connect
// command. Both get an error report whose data starts with character 24, and then the connection
// closes, so each row needs a new client.
TEST_F(ServerWire, ReportsAndClosesWhatCannotBeServed) {
    struct Case {
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", "does not begin with [ZQR]"},
        {WireTestClient::CallMessage(ServerProcedure::ImHere, {}), "TCPConnect"},
    };
    for (const Case& c : cases) {
        WireTestClient client;
        ASSERT_TRUE(client.Connect(server_->Host(), server_->Port()));
        ASSERT_TRUE(client.Send(c.bytes));
        const auto reply = client.ReadReply();
        ASSERT_TRUE(reply) << c.reason;
        ASSERT_FALSE(reply->data.isEmpty());
        EXPECT_EQ(reply->data[0], QChar(24));
        EXPECT_TRUE(reply->data.contains(c.reason)) << reply->data.toStdString();
        EXPECT_TRUE(client.WaitClosed()) << c.reason;
    }
}

TEST_F(ServerWire, ReportsARequestOverALimitAndServesTheNextOne) {
    WireTestClient client;
    ASSERT_TRUE(client.ConnectAndHandshake(server_->Host(), server_->Port()));
    QStringList many;
    // 65 is one more than the server's limit of 64 parameters.
    for (int i = 0; i < 65; ++i) {
        many << "x";
    }
    const auto refused = client.Call(ServerProcedure::ImHere, many);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->data.startsWith(QChar(24)));
    EXPECT_TRUE(refused->data.contains("more than 64 parameters"));
    // Answered on the same connection, which shows that the refused request was read to its end
    // and did not close it.
    const auto next = client.Call(ServerProcedure::ImHere, {}, ServerProcedure::KeepAliveVersion);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->data, "1");
}

// These refusals fill the security segment and leave the data empty, unlike the limit error above,
// which is reported in the data. All rows use one connection, so a refusal must not close it.
TEST_F(ServerWire, RefusesUnknownAndNotYetAllowedProceduresInTheSecuritySegment) {
    WireTestClient client;
    ASSERT_TRUE(client.ConnectAndHandshake(server_->Host(), server_->Port()));
    struct Case {
        QString procedure;
        const char* text;
    };
    const Case cases[] = {
        {"XYZ NO SUCH THING", "doesn't exist on the server"},
        {ServerProcedure::GetUserInfo, "not signed on"},
        {ServerProcedure::ExampleEchoString, "not signed on"},
        {ServerProcedure::SetVisitor, "not signed on"},
    };
    for (const Case& c : cases) {
        const auto reply = client.Call(c.procedure, {"a"});
        ASSERT_TRUE(reply) << c.text;
        EXPECT_TRUE(reply->security.contains(c.text)) << reply->security.toStdString();
        EXPECT_TRUE(reply->data.isEmpty());
    }
}

TEST_F(ServerWire, AnswersPipelinedRequestsInOrder) {
    WireTestClient client;
    ASSERT_TRUE(client.ConnectAndHandshake(server_->Host(), server_->Port()));
    QByteArray bytes;
    for (int i = 0; i < 20; ++i) {
        bytes += WireTestClient::CallMessage(ServerProcedure::ImHere, {});
    }
    // All twenty requests go out in one write, before any reply is read.
    ASSERT_TRUE(client.Send(bytes));
    QByteArray replies;
    // Two empty segments, "1" and the end byte make 4 bytes, so the loop waits for 80 bytes or ten
    // seconds. The zero bytes come from the counting constructor because a plain literal would end
    // at the first one.
    const QByteArray one = QByteArray(2, '\0') + "1\x04";
    const QDeadlineTimer deadline(10000);
    while (replies.size() < 20 * one.size() && !deadline.hasExpired()) {
        client.Socket().waitForReadyRead(100);
        replies += client.Socket().readAll();
    }
    EXPECT_EQ(replies, one.repeated(20));
}

// One client stops in the middle of a request and stays connected, another drops its connection
// after seven bytes. A third must still be served.
TEST_F(ServerWire, StalledAndVanishedClientsDoNotHoldUpOthers) {
    WireTestClient stalled;
    ASSERT_TRUE(stalled.ConnectAndHandshake(server_->Host(), server_->Port()));
    const QByteArray echo = WireTestClient::CallMessage(ServerProcedure::ImHere, {"half"});
    ASSERT_TRUE(stalled.Send(echo.left(echo.size() / 2)));

    {
        WireTestClient vanished;
        ASSERT_TRUE(vanished.ConnectAndHandshake(server_->Host(), server_->Port()));
        ASSERT_TRUE(vanished.Send(echo.left(7)));
        // Drops the connection with its request unfinished, before the next client connects.
        vanished.Abort();
    }

    WireTestClient other;
    ASSERT_TRUE(other.ConnectAndHandshake(server_->Host(), server_->Port()));
    const auto reply = other.Call(ServerProcedure::ImHere, {});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->data, "1");

    // The half request never completes; the idle time closes the connection.
    EXPECT_TRUE(stalled.WaitClosed());
}

// The client's own wait limit is a third of the idle time, 500 ms, so a failed wait for the close
// also paces the pulses. The loop runs for 3000 ms, twice the idle time.
TEST_F(ServerWire, KeepAlivePulsesKeepAConnectionOpenPastTheIdleTime) {
    WireTestClient client(IdleTimeoutMs / 3);
    ASSERT_TRUE(client.ConnectAndHandshake(server_->Host(), server_->Port()));
    const QDeadlineTimer pastIdle(IdleTimeoutMs * 2);
    int pulses = 0;
    // The bound of 50 ends the loop if the waits return at once.
    while (!pastIdle.hasExpired() && pulses < 50) {
        // Waits a third of the idle time for a close that must not come.
        EXPECT_FALSE(client.WaitClosed());
        const auto reply =
            client.Call(ServerProcedure::ImHere, {}, ServerProcedure::KeepAliveVersion);
        ASSERT_TRUE(reply) << "after " << pulses << " pulses";
        ++pulses;
    }
    // 3000 ms at 500 ms a wait gives about six pulses; four still pass when the machine is slow.
    EXPECT_GE(pulses, 4);
}

// Uses a server of its own, since stopping the shared one would fail the tests that come after it.
TEST(ServerProcess, StopsCleanlyOnSigterm) {
    DemoServerProcess server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    EXPECT_TRUE(server.Stop()) << server.ErrorOutput().toStdString();
}

TEST(ServerProcess, RefusesABadSeedWithAReason) {
    QTemporaryDir dir;
    QFile seed(dir.filePath("bad.json"));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write(R"({"contexts": [{"name": "C", "procedures": ["NO SUCH PROCEDURE"]}]})");
    // Closing writes out the buffered text; the server process reads the file by name and would
    // otherwise find it incomplete.
    seed.close();
    DemoServerProcess server;
    DemoServerProcess::Options options;
    options.seedFile = seed.fileName();
    options.startLimit = std::chrono::milliseconds(10000);
    // The start has to fail, and the error must name the unknown procedure from the seed.
    EXPECT_FALSE(server.Start(options));
    EXPECT_TRUE(server.Error().contains("NO SUCH PROCEDURE")) << server.Error().toStdString();
}

}  // namespace
