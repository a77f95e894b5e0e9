// A federated token signs on once: its use is recorded in the database, so a
// copy is refused after the server restarts, however it ended, and at a
// second server that shares the database.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "DemoServerProcess.h"
#include "WinsockSession.h"
#include "linkor/server/Store.h"
#include "linkor/server/sts/SamlAssertion.h"

namespace {

const QByteArray Key(48, 'k');
const FederatedIdentity Someone{QStringLiteral("someone@auth.qvn.sample"),
                                QStringLiteral("SOMEONE"), QStringLiteral("S-1-5-21-1-2-3-4242")};
const QString UsedAlready = QStringLiteral("This token has been used already.");

// "KMV ESSO VALIDATE" on a new connection.
QStringList Validate(const DemoServerProcess& server, const QString& token) {
    return WinsockSession(server.Host(), server.Port()).ValidateToken(token).lines;
}

class TokenReplay : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(directory_.isValid());
        QFile key(directory_.filePath(QStringLiteral("sts.key")));
        ASSERT_TRUE(key.open(QIODevice::WriteOnly) && key.write(Key) == Key.size());
        key.close();
        options_.extraArguments = {QStringLiteral("--token-service-key"), key.fileName()};
        options_.databaseDirectory = directory_.path();
        ASSERT_TRUE(server_.Start(options_)) << server_.Error().toStdString();
    }

    // The first presentation passes the token check (the identity is bound
    // to nobody here, which is the refusal it gets); the copy is refused as
    // used, wherever it is presented.
    void ExpectReplayRefused(const std::function<const DemoServerProcess&()>& afterFirstUse) {
        const QString token =
            SamlAssertion::IssueTokenResponse(Someone, QStringLiteral("https://test/STS"), Key,
                                              QDateTime::currentSecsSinceEpoch(), 300);
        const QStringList first = Validate(server_, token);
        ASSERT_EQ(first.value(0), "0");
        ASSERT_NE(first.value(3), UsedAlready) << "the first use is not a replay";
        const QStringList copy = Validate(afterFirstUse(), token);
        EXPECT_EQ(copy.value(0), "0");
        EXPECT_EQ(copy.value(3), UsedAlready);
    }

    QTemporaryDir directory_;
    DemoServerProcess::Options options_;
    DemoServerProcess server_;
};

TEST_F(TokenReplay, ACopyIsRefusedAfterARestartBySigterm) {
    ExpectReplayRefused([this]() -> const DemoServerProcess& {
        EXPECT_TRUE(server_.Stop()) << "the server ends cleanly on SIGTERM";
        EXPECT_TRUE(server_.Restart()) << server_.Error().toStdString();
        return server_;
    });
}

TEST_F(TokenReplay, ACopyIsRefusedAfterTheServerIsKilled) {
    ExpectReplayRefused([this]() -> const DemoServerProcess& {
        server_.Kill();
        EXPECT_TRUE(server_.Restart()) << server_.Error().toStdString();
        return server_;
    });
}

TEST_F(TokenReplay, ACopyIsRefusedAtASecondServerOnTheSameDatabase) {
    DemoServerProcess second;
    ExpectReplayRefused([this, &second]() -> const DemoServerProcess& {
        EXPECT_TRUE(second.Start(options_)) << second.Error().toStdString();
        return second;
    });
}

TEST(UsedTokens, AreKeptUntilTheirTimeAndPrunedAfterIt) {
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("server.db"));
    QString error;
    constexpr qint64 Now = 1'900'000'000;
    {
        Store store;
        ASSERT_TRUE(store.Open(path, error)) << error.toStdString();
        ASSERT_TRUE(store.FinishCreation(error)) << error.toStdString();
        EXPECT_EQ(store.RecordTokenUse("a", Now + 100, Now), Store::TokenUse::First);
        EXPECT_EQ(store.RecordTokenUse("a", Now + 100, Now + 1), Store::TokenUse::Again);
        EXPECT_EQ(store.RecordTokenUse("b", Now + 10, Now), Store::TokenUse::First);
    }
    Store reopened;
    ASSERT_TRUE(reopened.Open(path, error)) << error.toStdString();
    struct Case {
        const char* id;
        qint64 at;
        Store::TokenUse expected;
        const char* why;
    };
    const Case cases[] = {
        {"b", Now + 10, Store::TokenUse::Again, "kept to its last second, past a reopening"},
        {"b", Now + 11, Store::TokenUse::First, "pruned once its time is past"},
        {"a", Now + 11, Store::TokenUse::Again, "the other record was not pruned with it"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reopened.RecordTokenUse(QString::fromLatin1(c.id), Now + 100, c.at), c.expected)
            << c.why;
    }
}

}  // namespace
