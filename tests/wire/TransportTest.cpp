/*
 * Runs a TZQRWinsock session against a scripted server on the local machine and checks the bytes
 * sent, the texts returned and the errors raised. A test writes the server's script first, then
 * connects, which starts the server, then makes its calls and looks at the requests the server
 * recorded. Request 0 is the handshake, so the first call is request 1. A call that times out
 * leaves state in the session that changes how the next call or the disconnect behaves, and
 * several tests depend on that order. The last tests open sockets directly through SocketLayer.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <chrono>
#include <thread>
#include <vector>

#include "linkor/base/AnsiCodePage.h"
#include "linkor/base/Params.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/MessageEncoding.h"
#include "linkor/wire/SocketLayer.h"
#include "linkor/wire/Wsockc.h"
#include "tests/support/MillisecondsOf.h"
#include "tests/support/RaisedBy.h"
#include "tests/support/ScriptedServer.h"

namespace {

constexpr int WaitMs = 10'000;
const QString Echo = QStringLiteral("ZQR EXAMPLE ECHO STRING");

// Encodes a reply with both segments empty, for scripts that send raw bytes and so can put junk
// behind the end byte.
QByteArray Data(const QByteArray& data) {
    return ScriptedServer::EncodeReply({}, {}, data);
}

class TransportTest : public testing::Test {
  protected:
    // Makes one call with a single literal parameter and leaves the two segments of its reply in
    // sec and app. The time limit is in seconds, unlike WaitMs.
    QString CallEcho(int handle, const QString& phrase, int timeLimit = 10) {
        TParams params;
        params[0]->SetPType(TParamType::literal);
        params[0]->SetValue(phrase);
        return session.tCall(handle, Echo, QStringLiteral("0"), &params, sec, app, timeLimit);
    }

    int Connect(ScriptedServer& server, const QString& host = QStringLiteral("127.0.0.1")) {
        server.Start();
        return session.NetworkConnect(false, host, server.Port(), 30);
    }

    TZQRWinsock session;
    QString sec;
    QString app;
};

struct HostCase {
    const char* host;
    ScriptedServer::Family family;
    int protocol;
    const char* localAddress;
};

class HandshakeHosts : public TransportTest, public testing::WithParamInterface<HostCase> {};

TEST_P(HandshakeHosts, ConnectsAndIntroducesTheClient) {
    const HostCase& c = GetParam();
    ScriptedServer server(c.family);
    server.AcceptHandshake().ExpectRequest().Reply({}, {}, "accept");
    const int handle = Connect(server, QString::fromLatin1(c.host));
    EXPECT_TRUE(session.IsConnected);
    EXPECT_EQ(session.IPprotocol, c.protocol);
    ASSERT_TRUE(server.WaitForRequests(1, WaitMs));
    const QByteArray handshake = server.Requests().first();
    EXPECT_TRUE(handshake.startsWith(QByteArray("[ZQR]10304\x0ATCPConnect50")));
    EXPECT_TRUE(handshake.contains(QByteArray(c.localAddress)));
    EXPECT_TRUE(handshake.endsWith("f\x04"));
    session.NetworkDisconnect(handle);
    EXPECT_FALSE(session.IsConnected);
    ASSERT_TRUE(server.WaitForRequests(2, WaitMs));
    EXPECT_EQ(server.Requests().at(1), BuildByeCommand());
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, HandshakeHosts,
    testing::Values(HostCase{"127.0.0.1", ScriptedServer::Family::IPv4, 4, "0009127.0.0.1f"},
                    HostCase{"127.00.0.1", ScriptedServer::Family::IPv4, 4, "0009127.0.0.1f"},
                    HostCase{"::1", ScriptedServer::Family::IPv6, 6,
                             "0390000:0000:0000:0000:0000:0000:0000:0001f"}));

// This answer raises nothing: the caller gets a positive handle whose socket is already closed, so
// only IsConnected tells that the connection failed. The script stalls instead of closing, so that
// the close the server sees is the client's own.
TEST_F(TransportTest, HandshakeAnsweredConnectionLostReturnsAClosedHandle) {
    ScriptedServer server;
    server.ExpectRequest().Reply({}, {}, "(connection lost)").Stall();
    const int handle = Connect(server);
    EXPECT_GT(handle, 0);
    EXPECT_FALSE(session.IsConnected);
    EXPECT_TRUE(server.WaitForClientCloses(1, WaitMs)) << "the socket was left open";
}

TEST_F(TransportTest, RefusedHandshakeRaisesAndClosesTheSocket) {
    ScriptedServer server;
    server.ExpectRequest().Reply({}, {}, "go away").Stall();
    // Connect raises before it can return a handle, so the caller has nothing to disconnect and
    // the session must close the socket itself.
    const ELinkorError error = RaisedBy([&] { Connect(server); });
    EXPECT_EQ(error.Code(), 20002);
    EXPECT_EQ(error.Action(), u"NetCall");
    EXPECT_FALSE(session.IsConnected);
    EXPECT_TRUE(server.WaitForClientCloses(1, WaitMs)) << "the socket was left open";
}

TEST_F(TransportTest, NobodyListeningIsRefused) {
    int port = 0;
    {
        // Takes a port and gives it up again at the end of the block, without ever being started,
        // which leaves a port number that nobody listens on.
        ScriptedServer gone;
        port = gone.Port();
    }
    const ELinkorError error =
        RaisedBy([&] { session.NetworkConnect(false, QStringLiteral("127.0.0.1"), port, 30); });
    // Error codes are Winsock numbers on every platform; 10061 is a refused connection.
    EXPECT_EQ(error.Code(), 10061);
    EXPECT_EQ(error.Action(), u"WSAConnectByName");
}

TEST_F(TransportTest, EchoCallSendsTheComposedMessageAndReturnsTheData) {
    ScriptedServer server;
    server.AcceptHandshake().ExpectRequest().Reply("", "", "Hello", 1).Stall();
    const int handle = Connect(server);
    EXPECT_EQ(CallEcho(handle, QStringLiteral("Hello")), u"Hello");
    EXPECT_TRUE(sec.isEmpty());
    EXPECT_TRUE(app.isEmpty());
    ASSERT_TRUE(server.WaitForRequests(2, WaitMs));
    EXPECT_EQ(server.Requests().at(1).size(), 48);
}

TEST_F(TransportTest, MessageWithNulGoesOutWhole) {
    ScriptedServer server;
    server.AcceptHandshake().ExpectRequest().Reply("", "", "ok").Stall();
    const int handle = Connect(server);
    // Handling the message as a C string would cut it off after the "a". The request is therefore
    // compared with the whole of what BuildPar composes from the same parameters.
    const QString phrase = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_EQ(CallEcho(handle, phrase), u"ok");
    ASSERT_TRUE(server.WaitForRequests(2, WaitMs));
    TParams params;
    params[0]->SetPType(TParamType::literal);
    params[0]->SetValue(phrase);
    EXPECT_EQ(server.Requests().at(1), BuildPar(0, Echo, QStringLiteral("0"), &params));
}

// The receive block and the message buffer are reused from call to call: a
// reply still held when the next one comes keeps its own bytes, and a shorter
// message after a longer one goes out exactly as composed.
TEST_F(TransportTest, ReusedBuffersKeepEachCallItsOwnBytes) {
    ScriptedServer server;
    server.AcceptHandshake()
        .ExpectRequest()
        .Reply({}, {}, "first reply\r\nline")
        .ExpectRequest()
        .Reply({}, {}, "second")
        .ExpectRequest()
        .Reply({}, {}, "third")
        .Stall();
    const int handle = Connect(server);
    const QStringList phrases = {QStringLiteral("a much longer phrase than the next"),
                                 QStringLiteral("short"), QString()};
    std::vector<TParams> params(phrases.size());
    for (qsizetype i = 0; i < phrases.size(); ++i) {
        params[i][0]->SetPType(TParamType::literal);
        params[i][0]->SetValue(phrases.at(i));
    }
    // Both replies stay unread until the third call is over, so bytes overwritten by a later
    // receive would show in their texts. The phrases shrink from 34 characters to 5 to none, so
    // leftovers of a longer message would show in the requests.
    ReplyBytes first =
        session.tCallBytes(handle, Echo, QStringLiteral("0"), &params[0], sec, app, 10);
    ReplyBytes second =
        session.tCallBytes(handle, Echo, QStringLiteral("0"), &params[1], sec, app, 10);
    EXPECT_EQ(session.tCall(handle, Echo, QStringLiteral("0"), &params[2], sec, app, 10), u"third");
    EXPECT_EQ(second.TakeText(AnsiCodePage::Active()), u"second");
    EXPECT_EQ(first.TakeLines(AnsiCodePage::Active()),
              (QStringList{QStringLiteral("first reply"), QStringLiteral("line")}));
    ASSERT_TRUE(server.WaitForRequests(4, WaitMs));
    for (qsizetype i = 0; i < phrases.size(); ++i) {
        EXPECT_EQ(server.Requests().at(i + 1), BuildPar(0, Echo, QStringLiteral("0"), &params[i]))
            << "call " << i + 1;
    }
}

// Text in the segments doesn't make the call fail: the data is still returned, and the caller has
// to look at sec and app itself.
TEST_F(TransportTest, SegmentsAreHandedBack) {
    ScriptedServer server;
    server.AcceptHandshake().ExpectRequest().Reply("Not signed on", "APP", "x").Stall();
    const int handle = Connect(server);
    EXPECT_EQ(CallEcho(handle, QStringLiteral("x")), u"x");
    EXPECT_EQ(sec, u"Not signed on");
    EXPECT_EQ(app, u"APP");
}

TEST_F(TransportTest, IncompleteReadIsSentAgainUpToFourTimes) {
    ScriptedServer server;
    server.AcceptHandshake();
    for (int i = 0; i < 3; ++i) {
        server.ExpectRequest().Reply({}, "U411", {});
    }
    server.ExpectRequest().Reply({}, {}, "done").Stall();
    const int handle = Connect(server);
    EXPECT_EQ(CallEcho(handle, QStringLiteral("again")), u"done");
    // Needs no wait, as the script answers "done" only after the fifth request: the handshake,
    // three sends answered with U411 and the one that succeeds. A repeat must carry the same bytes
    // as the first send.
    const QList<QByteArray> requests = server.Requests();
    ASSERT_EQ(requests.size(), 5);
    EXPECT_EQ(requests.at(1), requests.at(4));
}

TEST_F(TransportTest, FourIncompleteReadsRaise20008) {
    ScriptedServer server;
    server.AcceptHandshake();
    for (int i = 0; i < 4; ++i) {
        server.ExpectRequest().Reply({}, "U411", {});
    }
    // A fifth send would get no answer here and end in a time-out, so code 20008 also shows that
    // the session stops after four.
    server.Stall();
    const int handle = Connect(server);
    const ELinkorError error = RaisedBy([&] { CallEcho(handle, QStringLiteral("x")); });
    EXPECT_EQ(error.Code(), 20008);
    EXPECT_EQ(error.Action(), u"Repeated Incomplete Reads on the server");
}

// The leading \x18 byte turns the data into an error report: the call raises instead of returning
// it, and the text behind that byte becomes the Action.
TEST_F(TransportTest, ServerErrorReportRaises20002WithItsText) {
    ScriptedServer server;
    server.AcceptHandshake()
        .ExpectRequest()
        .Reply({}, {},
               "\x18"
               "Undefined variable")
        .Stall();
    const int handle = Connect(server);
    const ELinkorError error = RaisedBy([&] { CallEcho(handle, QStringLiteral("x")); });
    EXPECT_EQ(error.Code(), 20002);
    EXPECT_EQ(error.Action(), u"Undefined variable");
    EXPECT_EQ(error.Mnemonic(), u"M Error - Use ^YTRQ");
}

TEST_F(TransportTest, ServerClosingAtAnyByteOfTheReplyIsConnectionLost) {
    const QByteArray reply = ScriptedServer::EncodeReply("s", "a", "data");
    // Cut 0 closes without sending a byte, and the last cut lacks just the final one. Each round
    // needs its own server and session because its connection is lost.
    for (qsizetype cut = 0; cut < reply.size(); ++cut) {
        SCOPED_TRACE(cut);
        ScriptedServer server;
        server.AcceptHandshake().ExpectRequest().Send(reply.left(cut)).Close();
        TZQRWinsock fresh;
        server.Start();
        const int handle =
            fresh.NetworkConnect(false, QStringLiteral("127.0.0.1"), server.Port(), 30);
        TParams params;
        const ELinkorError error = RaisedBy(
            [&] { fresh.tCall(handle, Echo, QStringLiteral("0"), &params, sec, app, 10); });
        // A close by the server can reach the client as an orderly end or as a reset, 10054, so
        // either is accepted.
        EXPECT_TRUE(error.Action() == u"connection lost" || error.Code() == 10054)
            << error.Message().toStdString();
        fresh.NetworkDisconnect(handle);
    }
}

TEST_F(TransportTest, StallPastTheLimitTimesOutThenTheNextCallDrains) {
    ScriptedServer server;
    server.AcceptHandshake()
        .ExpectRequest()
        .Hold()
        .Reply({}, {}, "late answer")
        .ExpectRequest()
        .Reply({}, {}, "second")
        .Stall();
    const int handle = Connect(server);
    const ELinkorError error = RaisedBy([&] { CallEcho(handle, QStringLiteral("first"), 1); });
    EXPECT_EQ(error.Code(), 10060);
    EXPECT_EQ(error.Action(), u"recv");
    // Set because a reply is still owed on this connection. Once released, "late answer" arrives
    // ahead of "second", so the next call must read and drop it first, or it would return the
    // wrong call's data.
    EXPECT_TRUE(session.xFlush);
    server.Release();
    EXPECT_EQ(CallEcho(handle, QStringLiteral("second")), u"second");
    EXPECT_FALSE(session.xFlush);
}

// A call limit well above the second that a stalled connection is still
// waited on, so that a wait of a whole limit shows.
constexpr int StallLimit = 3;
// Leaves a second of slack above the one-second wait, yet stays below the 3000 ms that a wait of
// the whole StallLimit would take.
constexpr long long StalledWaitBoundMs = 2000;

// A receive waits in the kernel a slice (half a second) at a time and polls
// only for the last part of the limit: a reply later than several slices is
// still taken, and the limit ends a wait neither early nor late.
TEST_F(TransportTest, AWaitInSlicesKeepsTheLimit) {
    ScriptedServer server;
    server.AcceptHandshake().ExpectRequest().Hold().Reply({}, {}, "late").ExpectRequest().Stall();
    const int handle = Connect(server);
    std::thread lateServer([&server] {
        // Counts the handshake and the call, so the delay starts once the call is under way; 1200
        // ms is more than two slices of 500.
        if (server.WaitForRequests(2, WaitMs)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // the reply is late
        }
        server.Release();
    });
    EXPECT_EQ(CallEcho(handle, QStringLiteral("x"), 10), u"late");
    lateServer.join();
    int code = 0;
    const long long waited = MillisecondsOf([&] {
        code = RaisedBy([&] { CallEcho(handle, QStringLiteral("y"), StallLimit); }).Code();
    });
    EXPECT_EQ(code, 10060);
    EXPECT_GE(waited, StallLimit * 1000);
    EXPECT_LT(waited, StallLimit * 1000 + 1000);
}

TEST_F(TransportTest, AGivenUpReplyThatNeverEndsFailsLaterCallsAsALostConnection) {
    ScriptedServer server;
    server.AcceptHandshake().ExpectRequest().Stall();
    const int handle = Connect(server);
    EXPECT_EQ(RaisedBy([&] { CallEcho(handle, QStringLiteral("first"), StallLimit); }).Code(),
              10060);
    EXPECT_TRUE(session.Stalled());

    // A placeholder that the timed lambda overwrites; its code -1 matches no expected error.
    ELinkorError second({}, {}, -1, {});
    EXPECT_LT(MillisecondsOf([&] {
                  second =
                      RaisedBy([&] { CallEcho(handle, QStringLiteral("second"), StallLimit); });
              }),
              StalledWaitBoundMs);
    EXPECT_EQ(second.Action(), u"connection lost");
    EXPECT_EQ(second.Code(), 10053);

    // Nothing more goes over it: the next call and the close don't wait at all.
    ELinkorError third({}, {}, -1, {});
    EXPECT_LT(MillisecondsOf([&] {
                  third = RaisedBy([&] { CallEcho(handle, QStringLiteral("third"), StallLimit); });
                  session.NetworkDisconnect(handle);
              }),
              500);
    EXPECT_EQ(third.Action(), u"connection lost");
    EXPECT_FALSE(session.IsConnected);
    EXPECT_FALSE(session.Stalled());
    EXPECT_TRUE(server.WaitForClientCloses(1, WaitMs));
}

// Here the disconnect is the first use of the connection after the time-out, so it does the short
// wait for the owed reply that a second call would otherwise have done. It must neither raise nor
// keep the socket.
TEST_F(TransportTest, TheGoodByeAfterATimeOutWaitsASecondAtMost) {
    ScriptedServer server;
    server.AcceptHandshake().ExpectRequest().Stall();
    const int handle = Connect(server);
    EXPECT_EQ(RaisedBy([&] { CallEcho(handle, QStringLiteral("x"), StallLimit); }).Code(), 10060);
    EXPECT_LT(MillisecondsOf([&] { session.NetworkDisconnect(handle); }), StalledWaitBoundMs);
    EXPECT_FALSE(session.IsConnected);
    EXPECT_FALSE(session.Stalled());
    EXPECT_TRUE(server.WaitForClientCloses(1, WaitMs)) << "the socket was left open";
}

// The end byte isn't the last one received, so the reply counts as unfinished and the call waits
// for more until its limit of one second.
TEST_F(TransportTest, GarbageAfterTheEndByteInTheSameReceiveTimesOut) {
    ScriptedServer server;
    server.AcceptHandshake().ExpectRequest().Send(Data("ok") + "junk").Stall();
    const int handle = Connect(server);
    EXPECT_EQ(RaisedBy([&] { CallEcho(handle, QStringLiteral("x"), 1); }).Code(), 10060);
}

// Disconnecting a session that never connected raises nothing, and handle 0 is ignored altogether:
// IsConnected, set by hand here, stays true.
TEST_F(TransportTest, DisconnectEdgeCases) {
    TZQRWinsock never;
    never.NetworkDisconnect(5);
    EXPECT_FALSE(never.IsConnected);

    TZQRWinsock zero;
    zero.IsConnected = true;
    zero.NetworkDisconnect(0);
    EXPECT_TRUE(zero.IsConnected);
}

// Asks the system about the number itself. Numbers are given out again after a close, so the
// answer means something only straight after the disconnect.
bool SocketIsOpen(int handle) {
#ifdef _WIN32
    int type = 0;
    int length = sizeof(type);
    return getsockopt(static_cast<SOCKET>(handle), SOL_SOCKET, SO_TYPE,
                      reinterpret_cast<char*>(&type), &length) == 0;
#else
    return fcntl(handle, F_GETFD) != -1;
#endif
}

TEST_F(TransportTest, DisconnectSwallowsAFailedGoodBye) {
    ScriptedServer server;
    // The server takes the good-bye and closes without answering. As it closes first, the test
    // checks the client's handle instead of waiting for the client's close.
    server.AcceptHandshake().ExpectRequest().Close();
    const int handle = Connect(server);
    session.NetworkDisconnect(handle);
    EXPECT_FALSE(session.IsConnected);
    EXPECT_FALSE(SocketIsOpen(handle)) << "the socket was left open";
}

#ifdef _WIN32
// A child program that inherited the handle would keep the connection open after this process has
// closed it.
TEST(SocketLayer, ASocketIsNotInheritedByChildPrograms) {
    const SocketLayer::Handle socket = SocketLayer::OpenDualStack();
    ASSERT_NE(socket, SocketLayer::InvalidHandle);
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(socket), &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
    SocketLayer::Close(socket);
}
#else

TEST(SocketLayer, ASocketNeverTakesAStandardDescriptor) {
    // Standard input closed, as a process may be started: the lowest free
    // descriptor is 0.
    const int savedInput = dup(STDIN_FILENO);
    ASSERT_GE(savedInput, 0);
    ASSERT_EQ(close(STDIN_FILENO), 0);
    const SocketLayer::Handle socket = SocketLayer::OpenDualStack();
    // Opening a file yields the lowest free descriptor, so this gives 0 only if OpenDualStack
    // hasn't kept it. Standard input is put back before the results are checked.
    const int lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(dup2(savedInput, STDIN_FILENO), STDIN_FILENO);
    close(savedInput);
    EXPECT_EQ(lowest, STDIN_FILENO) << "descriptor 0 was left taken";
    // If it was 0, dup2 has already closed it and put standard input there, and closing it again
    // would close standard input.
    if (lowest > STDIN_FILENO) {
        close(lowest);
    }
    // On 0, 1 or 2, ordinary reads and prints of the process would go to the connection.
    EXPECT_GT(socket, STDERR_FILENO);
    EXPECT_NE(fcntl(socket, F_GETFD) & FD_CLOEXEC, 0);
    SocketLayer::Close(socket);
}
#endif

}  // namespace
