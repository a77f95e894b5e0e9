// Guessing codes and phrases: every kind of guess counts against the
// connection and its client address, a refusal tells nothing about which
// access codes exist, and one address cannot take all the hashing.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "DemoServerProcess.h"
#include "WireTestClient.h"
#include "linkor/util/ZQRHash.h"
#include "linkor/wire/ServerProcedures.h"

namespace {

// Both phrases have the same form and differ only in digits.
const QString RightPhrase = QStringLiteral("ROME OVER OWLS^ZQRHDL263-905172_0");
const QString WrongPhrase = QStringLiteral("ROME OVER OWLS^ZQRHDL000-000000_0");

// One of the tree's seeds with some settings changed, in a directory of
// the test's own.
class AdjustedSeed {
  public:
    // Lays `settings` over those of the seed: a key given here replaces the seed's value, and the
    // other settings and the rest of the document stay. If the seed can't be opened, no file is
    // written at Path().
    AdjustedSeed(DemoServerProcess::Seed seed, const QJsonObject& settings) {
        QFile original(DemoServerProcess::SeedPath(seed));
        if (!original.open(QIODevice::ReadOnly)) {
            return;
        }
        QJsonObject root = QJsonDocument::fromJson(original.readAll()).object();
        QJsonObject merged = root.value(QLatin1String("settings")).toObject();
        for (auto it = settings.begin(); it != settings.end(); ++it) {
            merged.insert(it.key(), it.value());
        }
        root.insert(QLatin1String("settings"), merged);
        QFile file(Path());
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QJsonDocument(root).toJson());
        }
    }
    QString Path() const { return directory_.filePath(QStringLiteral("seed.json")); }

  private:
    QTemporaryDir directory_;
};

QStringList PhraseSetup(WireTestClient& client, const QString& phrase) {
    const auto reply =
        client.Call(ServerProcedure::SignonSetup, {VisitorPhrasePrefix + Encipher(phrase), "1"});
    return reply ? reply->Lines() : QStringList();
}

QStringList CodePair(WireTestClient& client, const QString& access, const QString& verify) {
    const auto reply = client.Call(ServerProcedure::AvCode, {Encipher(access + ";" + verify)});
    return reply ? reply->Lines() : QStringList();
}

class Guessing : public testing::Test {
  protected:
    // The default of 20 leaves room for the test of the per-connection limit: it makes 8 refused
    // calls from one address and still expects a new connection to be accepted.
    void StartRemote(int addressFailures = 20) {
        seed_ = std::make_unique<AdjustedSeed>(
            DemoServerProcess::Seed::Remote,
            QJsonObject{{"address_lockout_failures", addressFailures}});
        DemoServerProcess::Options options;
        options.seedFile = seed_->Path();
        ASSERT_TRUE(server_.Start(options)) << server_.Error().toStdString();
    }
    std::unique_ptr<WireTestClient> Open(const QString& from = QString()) {
        auto client = std::make_unique<WireTestClient>();
        EXPECT_TRUE(client->ConnectAndHandshake(server_.Host(), server_.Port(), from));
        return client;
    }
    // Declared before the server, so the seed's directory outlives the server process.
    std::unique_ptr<AdjustedSeed> seed_;
    DemoServerProcess server_;
};

TEST_F(Guessing, WrongVisitorPhrasesUseUpTheConnectionsAttempts) {
    StartRemote();
    const auto client = Open();
    EXPECT_EQ(PhraseSetup(*client, WrongPhrase).value(8),
              "The security phrase is not valid for this server.");
    // Each call spends an attempt: this is the second, and the third on the next line already gets
    // the "Too many failed" message. From then on even the right phrase is refused.
    EXPECT_EQ(PhraseSetup(*client, WrongPhrase).value(5), "0");
    EXPECT_TRUE(PhraseSetup(*client, WrongPhrase).value(8).contains("Too many failed"));
    const QStringList right = PhraseSetup(*client, RightPhrase);
    EXPECT_EQ(right.value(5), "0");
    EXPECT_TRUE(right.value(8).contains("Too many failed")) << right.value(8).toStdString();

    // Code pairs and phrases share the count.
    const auto mixed = Open();
    EXPECT_EQ(CodePair(*mixed, "NOBODY1", "NOBODY1!").value(1), "0");
    EXPECT_EQ(CodePair(*mixed, "NOBODY2", "NOBODY2!").value(1), "0");
    // The third failure turns the flag to "1". The right phrase is then refused as well, although
    // no wrong phrase was sent on this connection.
    EXPECT_EQ(CodePair(*mixed, "NOBODY3", "NOBODY3!").value(1), "1");
    EXPECT_EQ(PhraseSetup(*mixed, RightPhrase).value(5), "0");
    // A new connection starts with a fresh count, so the same phrase is accepted.
    EXPECT_EQ(
        Open()
            ->Call(ServerProcedure::SignonSetup, {VisitorPhrasePrefix + Encipher(RightPhrase), "1"})
            ->Lines()
            .value(5),
        "1");
}

TEST_F(Guessing, AClientAddressThatKeepsGuessingIsLockedOutAcrossConnections) {
    constexpr int AddressFailures = 4;
    StartRemote(AddressFailures);
    // Each failure uses a connection of its own, so none comes near the limit of three attempts,
    // and only the count for the address can reach 4.
    for (int i = 0; i < AddressFailures; ++i) {
        const auto client = Open("127.0.0.3");
        EXPECT_EQ(PhraseSetup(*client, WrongPhrase).value(5), "0") << i;
    }
    // This connection has no failures yet, so the refusal of the right phrase can come only from
    // its address.
    const auto locked = Open("127.0.0.3");
    const QStringList refused = PhraseSetup(*locked, RightPhrase);
    EXPECT_EQ(refused.value(5), "0");
    EXPECT_TRUE(refused.value(8).contains("from this address")) << refused.value(8).toStdString();
    EXPECT_TRUE(CodePair(*locked, "NOBODY1", "NOBODY1!").value(3).contains("from this address"));

    const auto other = Open("127.0.0.4");
    EXPECT_EQ(PhraseSetup(*other, RightPhrase).value(5), "1");
}

TEST_F(Guessing, AKnownCodeWithAWrongVerifyCodeIsAnsweredLikeAnUnknownOneAlsoWhenLocked) {
    // Starts the server with the default options, which means the authenticating seed rather than
    // the remote one that StartRemote() uses.
    ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();
    // Five failures lock a code; two connections of three attempts go past it.
    std::vector<QStringList> known;
    std::vector<QStringList> unknown;
    for (int connection = 0; connection < 2; ++connection) {
        // The known and the unknown code get separate connections, so both are at the same attempt
        // number whenever their replies are compared. The fifth failure falls on the second
        // attempt of the second connection.
        const auto a = Open();
        const auto b = Open();
        for (int attempt = 0; attempt < 3; ++attempt) {
            known.push_back(CodePair(*a, "LOCK1", "WRONGVER1!"));
            unknown.push_back(CodePair(*b, "NOSUCHCODE1", "WRONGVER1!"));
        }
    }
    // Compares every line of all six replies, so a difference in a message or a flag would show.
    // The next check makes sure that the lock was really reached.
    EXPECT_EQ(known, unknown);
    EXPECT_TRUE(known.back().value(3).contains("locked")) << known.back().value(3).toStdString();
    // The right pair of a locked code is refused as any pair of it is.
    const auto late = Open();
    // The first attempt of a new connection, with the right verify code, must match the last wrong
    // one exactly; otherwise the reply would confirm the code.
    EXPECT_EQ(CodePair(*late, "LOCK1", "LOCKVER1!"), known.back());
}

TEST_F(Guessing, OneAddressCannotQueueMoreThanItsShareOfHashing) {
    ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();
    constexpr int Flood = 16;
    std::vector<std::unique_ptr<WireTestClient>> flood;
    for (int i = 0; i < Flood; ++i) {
        flood.push_back(Open("127.0.0.5"));
    }
    // Send() is used without reading the replies, so that the 16 requests are pending together.
    // Call() returns a reply, so using it here would make them run one after another.
    const QByteArray guess = WireTestClient::CallMessage(
        ServerProcedure::AvCode, {Encipher(QStringLiteral("NOSUCHCODE1;WRONGVER1!"))});
    for (const auto& client : flood) {
        ASSERT_TRUE(client->Send(guess));
    }
    // Opened after the flood is sent and from another address: this sign-on has to succeed while
    // the replies to the flood are still unread.
    const auto good = Open("127.0.0.6");
    EXPECT_EQ(CodePair(*good, "DEMO1", "DEMOVER1!").value(0), "101");
    int busy = 0;
    for (const auto& client : flood) {
        const auto reply = client->ReadReply();
        ASSERT_TRUE(reply);
        busy += reply->Lines().value(3).contains("at once") ? 1 : 0;
    }
    // How many guesses are turned away depends on timing, so the test asks for at least one.
    EXPECT_GT(busy, 0);
}

}  // namespace
