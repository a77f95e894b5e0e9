// The asynchronous call beside a raw blocking ping-pong on the same kind of
// loopback server, paired round by round as the call bench pairs its forms,
// and beside the least an event loop can do for the same exchange (a raw
// socket read from a notifier: the floor of any call that leaves the thread
// to its loop); and a 10 ms timer on the event loop while an asynchronous
// call waits 5 s. Prints: the median ratios raw/async and raw/floor with
// their quartiles and the median microseconds of each; then the timer's
// ticks and its latest tick.
#include <sys/socket.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/support/BenchServer.h"
#include "bench/support/LoopbackClient.h"
#include "linkor/client/TRPCLinkorReply.h"
#include "linkor/client/Trpcl.h"
#include "linkor/wire/MessageEncoding.h"
#include "tests/signon/Conversation.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/ScriptedSignonUserInterface.h"

namespace {

constexpr int Rounds = 41;
constexpr int PerRound = 200;
constexpr int LoopTurnsPerCall = 1 << 16;

void Aim(TRPCLinkor& component, int port) {
    component.SetServer(QStringLiteral("127.0.0.1"));
    component.SetListenerPort(port);
    component.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
}

// One asynchronous echo, the event loop turning until it ends; kept out of
// line, so that callgrind can count a call from its entry to its exit.
[[gnu::noinline]] bool AsyncEcho(TRPCLinkor& component) {
    component.SetRemoteProcedure(BenchServer::Echo);
    component.Param()[0]->SetPType(TParamType::literal);
    component.Param()[0]->SetValue(QStringLiteral("Hello"));
    TRPCLinkorReply* reply = component.asyncCall();
    for (int turn = 0; turn < LoopTurnsPerCall && !reply->isFinished(); ++turn) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const bool ok = reply->isFinished() && reply->ErrorText().isEmpty();
    delete reply;
    return ok;
}

// The raw exchange through the event loop: the request sent, the loop
// turning until a notifier's handler has read the whole reply.
class EventLoopFloor {
  public:
    explicit EventLoopFloor(const LoopbackClient& client)
        : client_(client), notifier_(client.Descriptor(), QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { ReadAvailable(); });
    }

    // Out of line, so that callgrind can count an exchange as it counts a call.
    [[gnu::noinline]] bool Exchange(const QByteArray& request) {
        ended_ = false;
        failed_ = false;
        if (::send(client_.Descriptor(), request.constData(), std::size_t(request.size()),
                   MSG_NOSIGNAL) != request.size()) {
            return false;
        }
        for (int turn = 0; turn < LoopTurnsPerCall && !ended_; ++turn) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return ended_ && !failed_;
    }

  private:
    void ReadAvailable() {
        const ssize_t n = ::recv(client_.Descriptor(), buffer_, sizeof buffer_, MSG_DONTWAIT);
        if (n <= 0) {
            failed_ = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            ended_ = failed_;
            return;
        }
        ended_ = buffer_[n - 1] == EndOfMessage;
    }

    const LoopbackClient& client_;
    QSocketNotifier notifier_;
    char buffer_[4096];
    bool ended_ = false;
    bool failed_ = false;
};

double Quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * double(values.size() - 1))];
}

int PairedSmallCalls() {
    BenchServer rawServer;
    BenchServer asyncServer;
    BenchServer floorServer;
    LoopbackClient raw(rawServer.Port(), "127.0.0.1", 5000);
    LoopbackClient floorClient(floorServer.Port(), "127.0.0.1", 5000);
    TParams params;
    params[0]->SetPType(TParamType::literal);
    params[0]->SetValue(QStringLiteral("Hello"));
    const QByteArray rawRequest = BuildPar(0, BenchServer::Echo, QStringLiteral("0"), &params);
    TRPCLinkor component;
    Aim(component, asyncServer.Port());
    component.SetConnected(true);
    if (!raw.Connected() || !floorClient.Connected() || !component.Connected()) {
        std::fprintf(stderr, "cannot connect to the bench servers\n");
        return 1;
    }
    EventLoopFloor floor(floorClient);
    using Clock = std::chrono::steady_clock;
    bool ok = true;
    enum class Leg { raw, floor, async };
    const auto timed = [&](Leg leg) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < PerRound; ++i) {
            switch (leg) {
                case Leg::raw:
                    ok = raw.Exchange(rawRequest).has_value() && ok;
                    break;
                case Leg::floor:
                    ok = floor.Exchange(rawRequest) && ok;
                    break;
                case Leg::async:
                    ok = AsyncEcho(component) && ok;
                    break;
            }
        }
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / PerRound;
    };
    std::vector<double> ratios, floorRatios, rawTimes, floorTimes, asyncTimes;
    // The three legs take turns in a different order each round.
    constexpr Leg Orders[][3] = {{Leg::raw, Leg::floor, Leg::async},
                                 {Leg::async, Leg::raw, Leg::floor},
                                 {Leg::floor, Leg::async, Leg::raw}};
    for (int round = 0; round < Rounds; ++round) {
        double times[3] = {};
        for (const Leg leg : Orders[round % 3]) {
            times[static_cast<int>(leg)] = timed(leg);
        }
        rawTimes.push_back(times[0]);
        floorTimes.push_back(times[1]);
        asyncTimes.push_back(times[2]);
        ratios.push_back(times[0] / times[2]);
        floorRatios.push_back(times[0] / times[1]);
    }
    if (!ok) {
        std::fprintf(stderr, "a call failed\n");
        return 1;
    }
    std::printf(
        "small async call, raw/async: median %.4f (quartiles %.4f %.4f); raw/floor: median "
        "%.4f (quartiles %.4f %.4f); raw %.2f us, floor %.2f us, async %.2f us\n",
        Quantile(ratios, 0.5), Quantile(ratios, 0.25), Quantile(ratios, 0.75),
        Quantile(floorRatios, 0.5), Quantile(floorRatios, 0.25), Quantile(floorRatios, 0.75),
        Quantile(rawTimes, 0.5), Quantile(floorTimes, 0.5), Quantile(asyncTimes, 0.5));
    return 0;
}

int TimerWhileACallWaits() {
    ScriptedServer server;
    server.AcceptHandshake();
    for (const Exchange& exchange : SilentSignOn()) {
        server.ExpectRequest().Reply(exchange.security, {},
                                     Conversation::ReplyData(exchange.lines));
    }
    server.ExpectRequest().Stall();
    server.Start();
    TRPCLinkor component;
    Aim(component, server.Port());
    component.SetConnected(true);

    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QElapsedTimer sinceLast;
    qint64 latest = 0;
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (ticks > 0) {
            latest = std::max(latest, sinceLast.elapsed());
        }
        sinceLast.restart();
        ++ticks;
    });
    component.SetRemoteProcedure(QStringLiteral("WAITS FIVE SECONDS"));
    TRPCLinkorReply* reply = component.asyncCall(5);
    ticker.start(10);
    sinceLast.start();
    QElapsedTimer clock;
    clock.start();
    for (int turn = 0; turn < (1 << 20) && !reply->isFinished() && clock.elapsed() < 10'000;
         ++turn) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    std::printf(
        "10 ms timer during a 5 s wait: %d ticks in %lld ms, latest tick %lld ms "
        "after the one before (call ended: %s)\n",
        ticks, static_cast<long long>(clock.elapsed()), static_cast<long long>(latest),
        reply->isFinished() ? qPrintable(reply->ErrorText().section('\n', -1)) : "no");
    return latest <= 20 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    RegistrySandbox registry;
    ScriptedSignonUserInterface ui;
    ScopedSignonUserInterface installed{ui};
    const int paired = PairedSmallCalls();
    const int timer = TimerWhileACallWaits();
    return paired != 0 ? paired : timer;
}
