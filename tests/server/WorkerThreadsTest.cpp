// Connections served on several worker threads at once: each worker has its
// own connection to the database, the hashing bound holds across them, and
// what may happen once happens once whichever threads ask at the same time.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "DemoServerProcess.h"
#include "WireTestClient.h"
#include "linkor/util/ZQRHash.h"
#include "linkor/wire/ServerProcedures.h"

namespace {

constexpr int Workers = 4;

class WorkerThreads : public testing::Test {
  protected:
    void SetUp() override {
        DemoServerProcess::Options options;
        options.extraArguments = {QStringLiteral("--threads"), QString::number(Workers)};
        ASSERT_TRUE(server_.Start(options)) << server_.Error().toStdString();
    }
    // Handshaken connections, `perAddress` from each of `addresses` loopback
    // addresses, so the hashing bound of one address is not what is tested.
    std::vector<std::unique_ptr<WireTestClient>> Open(int addresses, int perAddress) {
        std::vector<std::unique_ptr<WireTestClient>> clients;
        for (int a = 0; a < addresses; ++a) {
            for (int i = 0; i < perAddress; ++i) {
                auto client = std::make_unique<WireTestClient>(30000);
                EXPECT_TRUE(client->ConnectAndHandshake(server_.Host(), server_.Port(),
                                                        QStringLiteral("127.0.2.%1").arg(a + 1)));
                clients.push_back(std::move(client));
            }
        }
        return clients;
    }
    // Sends `request` on every connection before reading any reply, so the
    // workers serve them at the same time; the first line of each reply.
    static QStringList AllAtOnce(std::vector<std::unique_ptr<WireTestClient>>& clients,
                                 const std::function<QByteArray(int)>& request) {
        for (std::size_t i = 0; i < clients.size(); ++i) {
            EXPECT_TRUE(clients[i]->Send(request(static_cast<int>(i))));
        }
        QStringList firstLines;
        for (const auto& client : clients) {
            const auto reply = client->ReadReply();
            firstLines.append(reply ? reply->Lines().value(0) : QStringLiteral("(no reply)"));
        }
        return firstLines;
    }
    DemoServerProcess server_;
};

TEST_F(WorkerThreads, ManyConnectionsSignOnAndCallAtOnce) {
    // Four from each address: two hash at once, two wait for their turn.
    auto clients = Open(8, 4);
    const QByteArray signOn = WireTestClient::CallMessage(
        ServerProcedure::AvCode, {Encipher(QStringLiteral("DEMO1;DEMOVER1!"))});
    const QStringList signedOn = AllAtOnce(clients, [&](int) { return signOn; });
    EXPECT_EQ(signedOn, QStringList(static_cast<int>(clients.size()), QStringLiteral("101")));

    const QByteArray context =
        WireTestClient::CallMessage(ServerProcedure::CreateContext, {Encipher(ExampleContext)});
    EXPECT_EQ(AllAtOnce(clients, [&](int) { return context; }),
              QStringList(static_cast<int>(clients.size()), QStringLiteral("1")));

    QStringList expected;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        expected.append(QStringLiteral("phrase %1").arg(i));
    }
    const QStringList echoed = AllAtOnce(clients, [&](int i) {
        return WireTestClient::CallMessage(ServerProcedure::ExampleEchoString, {expected[i]});
    });
    EXPECT_EQ(echoed, expected);
}

TEST_F(WorkerThreads, ASingleUseTokenPresentedOnManyConnectionsAtOnceSignsOnOnce) {
    WireTestClient parent;
    ASSERT_TRUE(parent.ConnectAndHandshake(server_.Host(), server_.Port()));
    const auto signedOn =
        parent.Call(ServerProcedure::AvCode, {Encipher(QStringLiteral("DEMO1;DEMOVER1!"))});
    ASSERT_TRUE(signedOn && signedOn->Lines().value(0) == QLatin1String("101"));
    const auto token = parent.Call(ServerProcedure::GetToken);
    ASSERT_TRUE(token);
    const QByteArray handOff =
        WireTestClient::CallMessage(ServerProcedure::AvCode, {token->Lines().value(0)});

    auto clients = Open(4, 4);
    const QStringList answers = AllAtOnce(clients, [&](int) { return handOff; });
    EXPECT_EQ(answers.count(QStringLiteral("101")), 1) << answers.join(' ').toStdString();
    EXPECT_EQ(answers.count(QStringLiteral("0")), answers.size() - 1);
}

}  // namespace
