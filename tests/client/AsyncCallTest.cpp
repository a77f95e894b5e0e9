// The call that does not wait, driven by the event loop alone against a
// scripted server: order, aborts at every step, its own time limit, the
// pulse's turn, and the progress of a large reply.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "linkor/client/TRPCLinkorReply.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/ServerProcedures.h"
#include "tests/client/CodePairComponent.h"
#include "tests/support/ShortTimeLimit.h"

namespace {

constexpr int WaitMs = 10'000;

// The procedures of the requests after the sign-on.
QStringList CallsAfterSignOn(const ScriptedServer& server) {
    QStringList names;
    const QList<QByteArray> requests = server.Requests();
    const qsizetype skipped = 1 + qsizetype(SilentSignOn().size());
    for (qsizetype i = skipped; i < requests.size(); ++i) {
        names.append(DecodeRequest(requests.at(i)).procedure);
    }
    return names;
}

class AsyncCall : public CodePairComponent {
  protected:
    void Use(ScriptedServer& server) {
        server.Start();
        component.SetListenerPort(server.Port());
    }
    TRPCLinkorReply* Start(const QString& procedure, const QString& value = {}, int timeLimit = 0) {
        component.SetRemoteProcedure(procedure);
        if (!value.isNull()) {
            component.Param()[0]->SetPType(TParamType::literal);
            component.Param()[0]->SetValue(value);
        }
        return component.asyncCall(timeLimit);
    }
    static bool Ended(const TRPCLinkorReply* reply) {
        return QTest::qWaitFor([reply] { return reply->isFinished(); }, WaitMs);
    }
};

TEST_F(AsyncCall, TenCallsStartedAtOnceComeBackInOrder) {
    ScriptedServer server;
    ScriptSilentSignOn(server);
    for (int i = 0; i < 10; ++i) {
        server.ExpectRequest().Send(Answer(QStringLiteral("answer %1\r\nsecond").arg(i)));
    }
    Use(server);
    component.SetConnected(true);

    QStringList order;
    std::vector<TRPCLinkorReply*> replies;
    for (int i = 0; i < 10; ++i) {
        TRPCLinkorReply* reply = Start(AppProc, QStringLiteral("value %1").arg(i));
        QObject::connect(reply, &TRPCLinkorReply::finished, reply,
                         [&order](const QStringList& lines) { order.append(lines.value(0)); });
        replies.push_back(reply);
        // The parameters were taken: the next call starts from none.
        EXPECT_EQ(component.Param().Count(), 0);
    }
    ASSERT_TRUE(Ended(replies.back()));
    QStringList expected;
    for (int i = 0; i < 10; ++i) {
        expected.append(QStringLiteral("answer %1").arg(i));
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(component.Results(),
              (QStringList{QStringLiteral("answer 9"), QStringLiteral("second")}));
    for (int i = 0; i < 10; ++i) {
        const Request request =
            DecodeRequest(server.Requests().at(1 + qsizetype(SilentSignOn().size()) + i));
        ASSERT_EQ(request.params.size(), 1);
        EXPECT_EQ(request.params.at(0).value, QStringLiteral("value %1").arg(i));
    }
    EXPECT_FALSE(component.AsyncCallsPending());
}

// A finished call's parameters and results serve the next call's: each
// request still carries only its own parameters, Results held by the program
// keep their lines, and a reply deleted while it waits its turn never goes out.
TEST_F(AsyncCall, WhatOneCallLeavesServesTheNextWithoutShowingThrough) {
    ScriptedServer server;
    ScriptSilentSignOn(server);
    server.ExpectRequest().Send(Answer(QStringLiteral("a first, longer line\r\ntwo")));
    server.ExpectRequest().Send(Answer(QStringLiteral("b")));
    server.ExpectRequest().Send(Answer(QStringLiteral("c")));
    server.ExpectRequest().Send(Answer(QStringLiteral("d")));
    Use(server);
    component.SetConnected(true);

    component.Param()[1]->SetPType(TParamType::literal);
    component.Param()[1]->SetValue(QStringLiteral("second"));
    TRPCLinkorReply* first = Start(AppProc, QStringLiteral("one"));
    ASSERT_TRUE(Ended(first));
    const QStringList held = component.Results();
    delete first;
    QStringList seen;
    const auto deleteWhenFinished = [&seen](TRPCLinkorReply* reply) {
        QObject::connect(reply, &TRPCLinkorReply::finished, reply,
                         [&seen, reply](const QStringList& lines) {
                             seen.append(lines);
                             reply->deleteLater();
                         });
    };
    deleteWhenFinished(Start(AppProc, QStringLiteral("two")));
    TRPCLinkorReply* deleted = Start(QStringLiteral("NEVER SENT"));
    deleteWhenFinished(Start(AppProc, QStringLiteral("three")));
    delete deleted;
    TRPCLinkorReply* fourth = Start(AppProc);
    ASSERT_TRUE(Ended(fourth));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(fourth->Results(), QStringList{QStringLiteral("d")});
    EXPECT_EQ(component.Results(), QStringList{QStringLiteral("d")});
    EXPECT_EQ(held, (QStringList{QStringLiteral("a first, longer line"), QStringLiteral("two")}));
    EXPECT_EQ(CallsAfterSignOn(server), QStringList(4, AppProc));
    const qsizetype skipped = 1 + qsizetype(SilentSignOn().size());
    const std::vector<QStringList> sent{{"one", "second"}, {"two"}, {"three"}, {}};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const Request request = DecodeRequest(server.Requests().at(skipped + qsizetype(i)));
        QStringList values;
        for (const auto& param : request.params) {
            values.append(param.value);
        }
        EXPECT_EQ(values, sent[i]) << "request " << i;
    }
}

TEST_F(AsyncCall, OnRPCCallAndCallFinishedSeeTheCallAsABlockingOneDoes) {
    ScriptedServer server;
    ScriptSilentSignOn(server).ExpectRequest().Send(Answer(QStringLiteral("echoed")));
    Use(server);
    component.SetConnected(true);
    QString seenProcedure;
    QString seenValue;
    QString seenResult;
    component.OnRPCCall = [&](TRPCLinkor& sender) {
        seenProcedure = sender.RemoteProcedure();
        seenValue = sender.Param()[0]->Value();
        seenResult = sender.OnCallResultStr();
    };
    QSignalSpy finishedSpy(&component, &TRPCLinkor::callFinished);
    TRPCLinkorReply* reply = Start(AppProc, QStringLiteral("phrase"));
    // The program prepares its next call meanwhile.
    component.SetRemoteProcedure(QStringLiteral("NEXT PROC"));
    ASSERT_TRUE(Ended(reply));
    EXPECT_EQ(seenProcedure, AppProc);
    EXPECT_EQ(seenValue, QStringLiteral("phrase"));
    EXPECT_EQ(seenResult, QStringLiteral("echoed"));
    ASSERT_EQ(finishedSpy.count(), 1);
    EXPECT_EQ(finishedSpy.at(0).at(0).toString(), QStringLiteral("echoed"));
    EXPECT_EQ(component.RemoteProcedure(), QStringLiteral("NEXT PROC"));
    EXPECT_EQ(component.Param().Count(), 0);
}

// Where the server is when the call is aborted: how much of the reply it
// has sent before it stalls.
struct AbortCase {
    const char* name;
    QByteArray sentBeforeStall;
    bool abortWhileWaitingItsTurn;
};

class AbortAtEveryStep : public AsyncCall, public testing::WithParamInterface<AbortCase> {};

TEST_P(AbortAtEveryStep, LeavesTheComponentAbleToCallAgain) {
    const AbortCase& step = GetParam();
    ScriptedServer server;
    ScriptSilentSignOn(server).ExpectRequest();
    if (step.abortWhileWaitingItsTurn) {
        server.Hold().Send(Answer(QStringLiteral("first")));
        server.ExpectRequest().Send(Answer(QStringLiteral("after")));
    } else {
        if (!step.sentBeforeStall.isEmpty()) {
            server.Send(step.sentBeforeStall);
        }
        server.Stall().NextConnection();
        ScriptSilentSignOn(server).ExpectRequest().Send(Answer(QStringLiteral("after")));
    }
    Use(server);
    component.SetConnected(true);

    TRPCLinkorReply* first = Start(AppProc);
    TRPCLinkorReply* aborted = first;
    if (step.abortWhileWaitingItsTurn) {
        aborted = Start(QStringLiteral("NEVER SENT"));
    } else {
        const qsizetype sent = 2 + qsizetype(SilentSignOn().size());
        ASSERT_TRUE(
            QTest::qWaitFor([&server, sent] { return server.Requests().size() >= sent; }, WaitMs));
        if (!step.sentBeforeStall.isEmpty()) {
            ASSERT_TRUE(QTest::qWaitFor([first] { return first->BytesReceived() > 0; }, WaitMs));
        }
    }
    QSignalSpy failedSpy(aborted, &TRPCLinkorReply::failed);
    aborted->abort();
    ASSERT_EQ(failedSpy.count(), 1);
    EXPECT_EQ(failedSpy.at(0).at(1).toInt(), SocketCode::Interrupted);
    EXPECT_TRUE(aborted->isFinished());
    if (step.abortWhileWaitingItsTurn) {
        server.Release();
        ASSERT_TRUE(Ended(first));
        EXPECT_EQ(first->Results(), QStringList{QStringLiteral("first")});
    }

    TRPCLinkorReply* again = Start(AppProc);
    ASSERT_TRUE(Ended(again));
    EXPECT_TRUE(again->ErrorText().isEmpty()) << qPrintable(again->ErrorText());
    EXPECT_EQ(again->Results(), QStringList{QStringLiteral("after")});
    EXPECT_FALSE(CallsAfterSignOn(server).contains(QStringLiteral("NEVER SENT")));
}

INSTANTIATE_TEST_SUITE_P(Steps, AbortAtEveryStep,
                         testing::Values(AbortCase{"WaitingItsTurn", {}, true},
                                         AbortCase{"BeforeAnyReplyByte", {}, false},
                                         AbortCase{"InsideTheSecuritySegment",
                                                   QByteArray("\x05"
                                                              "ab",
                                                              3),
                                                   false},
                                         AbortCase{"InsideTheData",
                                                   QByteArray("\x00\x00"
                                                              "partial data",
                                                              14),
                                                   false}),
                         [](const testing::TestParamInfo<AbortCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(AsyncCall, TakesItsOwnTimeLimitOfOneSecond) {
    ScriptedServer server;
    ScriptSilentSignOn(server).ExpectRequest().Stall();
    Use(server);
    component.SetConnected(true);
    component.SetRPCTimeLimit(1);
    EXPECT_EQ(component.RPCTimeLimit(), 30);  // the stored setting keeps its bound

    QElapsedTimer clock;
    clock.start();
    TRPCLinkorReply* reply = Start(AppProc, {}, 1);
    ASSERT_TRUE(Ended(reply));
    EXPECT_EQ(reply->ErrorCode(), SocketCode::TimedOut);
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(component.RPCLError().isEmpty());
}

TEST_F(AsyncCall, APulseTakesItsTurnBetweenCallsNeverInsideOne) {
    ScriptedServer server;
    ScriptSilentSignOn(server).ExpectRequest().Hold().Send(Answer(QStringLiteral("one")));
    server.ExpectRequest().Send(Answer(QStringLiteral("two")));
    server.ExpectRequest().Send(Answer(QStringLiteral("three")));
    server.ExpectRequest().Send(Answer(QString()));  // the pulse
    Use(server);
    component.SetConnected(true);
    component.SetKeepAliveInterval(20);

    Start(AppProc);
    Start(AppProc);
    TRPCLinkorReply* third = Start(AppProc);
    // The timer comes due while the first call waits: the pulse queues up.
    ASSERT_TRUE(QTest::qWaitFor([this] { return component.AsyncCallsWaiting() == 3; }, WaitMs));
    server.Release();
    ASSERT_TRUE(Ended(third));
    ASSERT_TRUE(
        QTest::qWaitFor([&server] { return CallsAfterSignOn(server).size() >= 4; }, WaitMs));
    EXPECT_EQ(CallsAfterSignOn(server).mid(0, 4),
              (QStringList{AppProc, AppProc, AppProc, ServerProcedure::ImHere}));
}

TEST_F(AsyncCall, ReportsProgressOfA64MiBReply) {
    constexpr qsizetype Size = qsizetype(64) * 1024 * 1024;
    QByteArray data(Size, 'x');
    for (qsizetype i = 1023; i < Size; i += 1024) {
        data[i] = '\n';
    }
    ScriptedServer server;
    ScriptSilentSignOn(server).ExpectRequest().Send(ScriptedServer::EncodeReply({}, {}, data),
                                                    1 << 20);
    Use(server);
    component.SetConnected(true);

    TRPCLinkorReply* reply = Start(AppProc);
    std::vector<qint64> seen;
    QObject::connect(reply, &TRPCLinkorReply::progress, reply,
                     [&seen](qint64 bytes) { seen.push_back(bytes); });
    ASSERT_TRUE(Ended(reply));
    ASSERT_TRUE(reply->ErrorText().isEmpty()) << qPrintable(reply->ErrorText());
    EXPECT_EQ(reply->Results().size(), Size / 1024);
    ASSERT_GE(seen.size(), 2U);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.back(), Size / 2);
}

}  // namespace
