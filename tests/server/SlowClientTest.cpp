// Clients that are slow, silent or many: none of them may hold the server's
// places for long, and none may make it spin.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <memory>
#include <vector>

#include "DemoServerProcess.h"
#include "WireTestClient.h"
#include "linkor/wire/ServerProcedures.h"

namespace {

constexpr int ShortLimitMs = 300;
const QString ConnectionLost = QStringLiteral("(connection lost)");

DemoServerProcess::Options WithArguments(const QStringList& arguments) {
    DemoServerProcess::Options options;
    options.extraArguments = arguments;
    return options;
}

// Processor time the process has used, in clock ticks.
qint64 CpuTicks(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

// A bare connection that sends nothing, kept open until it goes.
class SilentConnection {
  public:
    explicit SilentConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~SilentConnection() { ::close(fd_); }
    SilentConnection(const SilentConnection&) = delete;
    SilentConnection& operator=(const SilentConnection&) = delete;
    bool Connected() const { return connected_; }

  private:
    int fd_;
    bool connected_ = false;
};

TEST(SlowClients, AConnectionWithoutAHandshakeIsClosedAfterTheHandshakeTime) {
    DemoServerProcess server;
    ASSERT_TRUE(server.Start(WithArguments(
        {"--handshake-timeout-ms", QString::number(ShortLimitMs), "--idle-timeout-ms", "60000"})))
        << server.Error().toStdString();
    WireTestClient greeted;
    ASSERT_TRUE(greeted.ConnectAndHandshake(server.Host(), server.Port()));
    WireTestClient silent;
    ASSERT_TRUE(silent.Connect(server.Host(), server.Port()));
    EXPECT_TRUE(silent.WaitClosed());
    // The handshake time no longer applies once the handshake is done.
    const auto reply = greeted.Call(ServerProcedure::ImHere);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->security.isEmpty());
}

TEST(SlowClients, ARequestThatStopsHalfWayIsClosedAfterTheRequestTime) {
    DemoServerProcess server;
    ASSERT_TRUE(server.Start(WithArguments(
        {"--request-timeout-ms", QString::number(ShortLimitMs), "--idle-timeout-ms", "60000"})))
        << server.Error().toStdString();
    WireTestClient stalled;
    ASSERT_TRUE(stalled.ConnectAndHandshake(server.Host(), server.Port()));
    WireTestClient steady;
    ASSERT_TRUE(steady.ConnectAndHandshake(server.Host(), server.Port()));
    const QByteArray call = WireTestClient::CallMessage(ServerProcedure::ImHere, {});
    ASSERT_TRUE(stalled.Send(call.left(call.size() / 2)));
    EXPECT_TRUE(stalled.WaitClosed());
    // A whole request is served however long the connection has been quiet.
    const auto reply = steady.Call(ServerProcedure::ImHere);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->security.isEmpty());
}

TEST(SlowClients, OneClientAddressGetsOnlyItsShareOfTheConnections) {
    constexpr int Share = 3;
    DemoServerProcess server;
    ASSERT_TRUE(
        server.Start(WithArguments({"--max-connections-per-address", QString::number(Share)})))
        << server.Error().toStdString();
    std::vector<std::unique_ptr<WireTestClient>> held;
    for (int i = 0; i < Share; ++i) {
        held.push_back(std::make_unique<WireTestClient>());
        ASSERT_TRUE(held.back()->ConnectAndHandshake(server.Host(), server.Port())) << i;
    }
    WireTestClient extra;
    ASSERT_TRUE(extra.Connect(server.Host(), server.Port()));
    EXPECT_EQ(extra.Handshake(), ConnectionLost);
    EXPECT_TRUE(extra.WaitClosed());

    WireTestClient elsewhere;
    EXPECT_TRUE(elsewhere.ConnectAndHandshake(server.Host(), server.Port(), "127.0.0.2"));

    // A place given back is free again once the server has seen it go.
    held.front().reset();
    bool accepted = false;
    const QDeadlineTimer deadline(10000);
    while (!accepted && !deadline.hasExpired()) {
        WireTestClient again;
        accepted = again.ConnectAndHandshake(server.Host(), server.Port());
    }
    EXPECT_TRUE(accepted);
}

TEST(SlowClients, OutOfDescriptorsTheServerWaitsInsteadOfSpinningAndAcceptsAgainLater) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "The sanitizers' own checks open descriptors: out of them, they stop the "
                    "server.";
#endif
    constexpr int FileLimit = 64;
    DemoServerProcess server;
    DemoServerProcess::Options options =
        WithArguments({"--max-connections-per-address", "1000", "--handshake-timeout-ms", "60000"});
    options.openFileLimit = FileLimit;
    ASSERT_TRUE(server.Start(options)) << server.Error().toStdString();

    std::vector<std::unique_ptr<SilentConnection>> flood;
    for (int i = 0; i < 2 * FileLimit; ++i) {
        flood.push_back(std::make_unique<SilentConnection>(server.Port()));
        ASSERT_TRUE(flood.back()->Connected()) << i;
    }
    // The kernel completes this connection, but the server has no
    // descriptor left to take it: its handshake waits unanswered.
    WireTestClient waiting(1000);
    ASSERT_TRUE(waiting.Connect(server.Host(), server.Port()));
    const qint64 before = CpuTicks(server.ProcessId());
    EXPECT_TRUE(waiting.Handshake().isEmpty());
    const qint64 used = CpuTicks(server.ProcessId()) - before;
    // One second of waiting is 100 ticks; an accept loop that spins uses
    // most of them.
    EXPECT_LT(used, 30) << "clock ticks used while out of descriptors";

    flood.clear();
    const QDeadlineTimer deadline(10000);
    std::optional<WireTestClient::RawReply> reply;
    while (!reply && !deadline.hasExpired() &&
           waiting.Socket().state() == QAbstractSocket::ConnectedState) {
        reply = waiting.ReadReply();
    }
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->data, "accept");
}

}  // namespace
