// The peer check of the shared context's local socket (a named pipe on
// Windows): both ends see this process's own user on the other side.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include "linkor/context/ContextRendezvous.h"

namespace {

// Connects a client to a local server within one process and asks, from the descriptor at either
// end, who is on the other side. As this process holds both ends, each answer must equal OwnUser,
// while a descriptor without a connection must give nullopt. ServerName supplies the name to
// listen on: a path inside the test's temporary directory or, on Windows, a name told apart by the
// process id.
QString ServerName(const QTemporaryDir& directory) {
#ifdef _WIN32
    (void)directory;
    return QStringLiteral("linkor-rendezvous-test-%1").arg(QCoreApplication::applicationPid());
#else
    return QDir(directory.path()).filePath(QStringLiteral("rendezvous"));
#endif
}

TEST(ContextRendezvous, EachEndOfTheSocketSeesThisUserAtTheOther) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(server.listen(ServerName(directory))) << server.errorString().toStdString();

    QLocalSocket client;
    client.connectToServer(server.fullServerName());
    ASSERT_TRUE(client.waitForConnected(10'000)) << client.errorString().toStdString();
    ASSERT_TRUE(server.waitForNewConnection(10'000));
    QLocalSocket* accepted = server.nextPendingConnection();
    ASSERT_NE(accepted, nullptr);

    // Were OwnUser empty, two empty answers below could agree and prove nothing, so it is checked
    // first.
    const QString own = ContextRendezvous::OwnUser();
    EXPECT_FALSE(own.isEmpty());
    EXPECT_EQ(ContextRendezvous::PeerUser(accepted->socketDescriptor()), own)
        << "the manager's end sees the program that joined";
    EXPECT_EQ(ContextRendezvous::PeerUser(client.socketDescriptor()), own)
        << "the program's end sees the manager";
}

TEST(ContextRendezvous, WhatIsNoConnectedSocketHasNoPeer) {
    EXPECT_EQ(ContextRendezvous::PeerUser(-1), std::nullopt);
    QLocalSocket unconnected;
    EXPECT_EQ(ContextRendezvous::PeerUser(unconnected.socketDescriptor()), std::nullopt);
}

}  // namespace
