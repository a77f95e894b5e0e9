// A full server makes room for a client from another address: the place of
// the connection that has done nothing longest, among those of the address
// that holds the most, goes to the newcomer.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "DemoServerProcess.h"
#include "WireTestClient.h"
#include "tests/support/QtPrinters.h"

namespace {

// What Handshake() gives when the connection ends without an answer.
const QString ConnectionLost = QStringLiteral("(connection lost)");

class FullServer : public testing::Test {
  protected:
    // A server with room for `places` connections in all.
    void Start(int places) {
        QFile original(DemoServerProcess::SeedPath(DemoServerProcess::Seed::Authenticating));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(original.readAll()).object();
        QJsonObject settings = root.value(QLatin1String("settings")).toObject();
        settings.insert(QLatin1String("max_connections"), places);
        // toObject() returned a copy, so the changed settings must be put back into the root.
        // Everything else in the standard seed stays as it was.
        root.insert(QLatin1String("settings"), settings);
        QFile seed(directory_.filePath(QStringLiteral("seed.json")));
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        seed.write(QJsonDocument(root).toJson());
        // Closing flushes the buffered text to disk before the server process reads the file.
        seed.close();
        DemoServerProcess::Options options;
        options.seedFile = seed.fileName();
        ASSERT_TRUE(server_.Start(options)) << server_.Error().toStdString();
    }

    // Connects from the given loopback address, so one machine can play several clients. A failed
    // handshake is recorded but the client is still returned, since a fatal assertion cannot be
    // used in a function that returns a value.
    std::unique_ptr<WireTestClient> Handshaken(const QString& from) {
        auto client = std::make_unique<WireTestClient>();
        EXPECT_TRUE(client->ConnectAndHandshake(server_.Host(), server_.Port(), from))
            << from.toStdString();
        return client;
    }

    // Declared before server_, so it is destroyed after it and the seed file outlasts the server.
    QTemporaryDir directory_;
    DemoServerProcess server_;
};

TEST_F(FullServer, ANewcomerTakesThePlaceOfTheBusiestAddressesLongestIdleConnection) {
    // Four connections from one address and two from another fill all six places.
    Start(6);
    std::vector<std::unique_ptr<WireTestClient>> busiest;
    for (int i = 0; i < 4; ++i) {
        busiest.push_back(Handshaken("127.0.0.11"));
    }
    std::vector<std::unique_ptr<WireTestClient>> other;
    for (int i = 0; i < 2; ++i) {
        other.push_back(Handshaken("127.0.0.12"));
    }
    // The first is the oldest but no longer the longest idle: the second is.
    ASSERT_EQ(busiest[0]->Handshake(), "accept");

    WireTestClient newcomer;
    // The first address holds 4 places against 2, so it must give one up. Its idle order is now 1,
    // 2, 3, 0, which makes index 1 the one to go.
    ASSERT_TRUE(newcomer.Connect(server_.Host(), server_.Port(), "127.0.0.13"));
    EXPECT_EQ(newcomer.Handshake(), "accept") << "a full server makes room";
    EXPECT_TRUE(busiest[1]->WaitClosed()) << "the longest idle of the busiest address goes";
    for (std::size_t i : {0U, 2U, 3U}) {
        // A repeated handshake is answered only on an open connection, so it shows that this one
        // survived.
        EXPECT_EQ(busiest[i]->Handshake(), "accept") << "busiest " << i << " stays";
    }
    for (const auto& client : other) {
        EXPECT_EQ(client->Handshake(), "accept") << "the smaller address keeps its places";
    }
}

TEST_F(FullServer, ANewcomerIsRefusedWhenNoAddressHoldsMoreThanItWould) {
    // Three addresses with one connection each fill the server. The newcomer would hold one as
    // well, so no address has more than it would and nobody is displaced.
    Start(3);
    std::vector<std::unique_ptr<WireTestClient>> held;
    for (const char* from : {"127.0.0.21", "127.0.0.22", "127.0.0.23"}) {
        held.push_back(Handshaken(from));
    }
    WireTestClient newcomer;
    ASSERT_TRUE(newcomer.Connect(server_.Host(), server_.Port(), "127.0.0.24"));
    EXPECT_EQ(newcomer.Handshake(), ConnectionLost);
    for (const auto& client : held) {
        EXPECT_EQ(client->Handshake(), "accept") << "each address keeps its one place";
    }
}

}  // namespace
