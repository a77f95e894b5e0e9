// Clients that send requests and never read their replies: the replies the
// server holds for all of them together stay within its bound.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <vector>

#include "DemoServerProcess.h"
#include "WireTestClient.h"
#include "linkor/server/DemoServer.h"
#include "linkor/server/Procedures.h"
#include "linkor/server/SeedLoader.h"
#include "linkor/server/ServerCore.h"
#include "linkor/server/Store.h"
#include "linkor/wire/MessageEncoding.h"
#include "linkor/wire/ServerProcedures.h"

namespace {

constexpr qint64 Bound = 256 * 1024;
constexpr int GreedyClients = 8;
// Enough replies to fill the kernel's buffers (up to 4 MiB a connection
// here) and then some.
constexpr int RequestsEach = 40000;
// The largest reply here (the intro text) is well under this.
constexpr qint64 LargestReply = 1024;
constexpr int QuietMs = 300;
constexpr int LimitMs = 30000;

// A client that writes its requests without blocking and reads nothing,
// with a small receive buffer so that the replies back up into the server.
class GreedyClient {
  public:
    GreedyClient(int port, QByteArray bytes)
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), unsent_(std::move(bytes)) {
        const int small = 4096;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~GreedyClient() { ::close(fd_); }
    GreedyClient(const GreedyClient&) = delete;
    GreedyClient& operator=(const GreedyClient&) = delete;

    bool Connected() const { return connected_; }
    // Sends what it can without waiting; true when some bytes went.
    bool SendSome() {
        if (sent_ >= unsent_.size()) {
            return false;
        }
        const ssize_t n = ::send(fd_, unsent_.constData() + sent_,
                                 static_cast<std::size_t>(unsent_.size() - sent_), MSG_DONTWAIT);
        if (n <= 0) {
            return false;
        }
        sent_ += n;
        return true;
    }

  private:
    int fd_;
    QByteArray unsent_;
    qsizetype sent_ = 0;
    bool connected_ = false;
};

TEST(HeldReplies, ClientsThatNeverReadCannotMakeTheServerHoldMoreThanItsBound) {
    QTemporaryDir directory;
    QString error;
    Store store;
    ASSERT_TRUE(store.Open(directory.filePath("server.db"), error)) << error.toStdString();
    ASSERT_TRUE(LoadSeed(DemoServerProcess::SeedPath(DemoServerProcess::Seed::Authenticating),
                         store, ApplicationProcedureNames(), error))
        << error.toStdString();
    ASSERT_TRUE(store.FinishCreation(error)) << error.toStdString();
    ServerCore core(store);
    core.SetHeldRepliesLimit(Bound);
    DemoServer server(core);
    ASSERT_TRUE(server.Listen({QStringLiteral("127.0.0.1"), 0}, error)) << error.toStdString();
    const int port = server.ListeningAddress().section(':', -1).toInt();

    QByteArray requests =
        BuildConnectCommand(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    const QByteArray intro = WireTestClient::CallMessage(ServerProcedure::IntroMsg, {});
    for (int i = 0; i < RequestsEach; ++i) {
        requests += intro;
    }
    std::vector<std::unique_ptr<GreedyClient>> clients;
    for (int i = 0; i < GreedyClients; ++i) {
        clients.push_back(std::make_unique<GreedyClient>(port, requests));
        ASSERT_TRUE(clients.back()->Connected());
    }

    // Until the bound is reached and then nothing moves any more: no client
    // can send and the server's holding stays where it is.
    qint64 most = 0;
    QElapsedTimer quiet;
    quiet.start();
    qint64 lastHeld = -1;
    const QDeadlineTimer deadline(LimitMs);
    while ((most < Bound || quiet.elapsed() < QuietMs) && !deadline.hasExpired()) {
        bool moved = false;
        for (const auto& client : clients) {
            moved = client->SendSome() || moved;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const qint64 held = core.HeldReplyBytes();
        most = qMax(most, held);
        if (moved || held != lastHeld) {
            quiet.restart();
            lastHeld = held;
        }
    }
    ASSERT_FALSE(deadline.hasExpired());
    EXPECT_GE(most, Bound) << "the clients did not fill the bound";
    EXPECT_LE(most, Bound + GreedyClients * LargestReply);
    EXPECT_EQ(server.ConnectionCount(), GreedyClients);
}

}  // namespace
