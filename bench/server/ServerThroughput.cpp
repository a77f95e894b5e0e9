// The demo server's throughput beside redis-server in the same run: 200
// connections of signed-on echo calls for a fixed time, the server on 1, 2
// and 4 CPUs of its own (one worker each) and this load generator on the
// others; then the same generator sending PING to redis-server (Debian's,
// when installed). Prints rows "figure | baseline | ratio | goal".
//
//   bench_server_throughput [--server PATH] [--seconds N] [--server-cpus N,N,...]
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "DemoServerProcess.h"
#include "WireTestClient.h"
#include "bench/support/Affinity.h"
#include "bench/support/LoopbackClient.h"
#include "linkor/base/AnsiCodePage.h"
#include "linkor/util/ZQRHash.h"
#include "linkor/wire/MessageEncoding.h"
#include "linkor/wire/ServerProcedures.h"

namespace {

constexpr int Connections = 200;
constexpr int ClientAddresses = 100;
// Long enough for 200 sign-ons hashing on the server's few CPUs.
constexpr int ReceiveLimitSeconds = 60;

using Clock = std::chrono::steady_clock;

// The client of connection `i`, from one of ClientAddresses loopback
// addresses (127.0.1.1 and up).
std::unique_ptr<LoopbackClient> ClientNumber(int port, int i) {
    const QByteArray from = "127.0.1." + QByteArray::number(1 + i % ClientAddresses);
    return std::make_unique<LoopbackClient>(port, from.constData(), ReceiveLimitSeconds * 1000);
}

// One PING on redis's wire: true on "+PONG\r\n".
bool RedisPing(LoopbackClient& socket) {
    if (!socket.Send(QByteArrayLiteral("PING\r\n"))) {
        return false;
    }
    QByteArray reply;
    char buffer[64];
    while (!reply.endsWith("\r\n")) {
        const qsizetype n = socket.Receive(buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        reply.append(buffer, n);
    }
    return reply == "+PONG\r\n";
}

struct Figures {
    double callsPerSecond = 0;
    double p99Ms = 0;
    int failures = 0;
};

// `prepare` readies a connection (false: it failed); `call` makes one call.
template <typename Prepare, typename Call>
Figures Load(int port, int seconds, Prepare prepare, Call call) {
    std::vector<std::vector<double>> latencies(Connections);
    std::atomic<int> failures{0};
    std::atomic<bool> stop{false};
    std::barrier ready(Connections + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < Connections; ++i) {
        threads.emplace_back([&, i] {
            const std::unique_ptr<LoopbackClient> socket = ClientNumber(port, i);
            const bool prepared = prepare(*socket);
            ready.arrive_and_wait();
            if (!prepared) {
                ++failures;
                return;
            }
            std::vector<double>& mine = latencies[static_cast<std::size_t>(i)];
            while (!stop) {
                const Clock::time_point start = Clock::now();
                if (!call(*socket)) {
                    ++failures;
                    return;
                }
                mine.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
        });
    }
    ready.arrive_and_wait();
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto& mine : latencies) {
        all.insert(all.end(), mine.begin(), mine.end());
    }
    std::sort(all.begin(), all.end());
    Figures figures;
    figures.callsPerSecond = static_cast<double>(all.size()) / elapsed;
    figures.p99Ms =
        all.empty() ? 0 : all[static_cast<std::size_t>(0.99 * static_cast<double>(all.size() - 1))];
    figures.failures = failures;
    return figures;
}

int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

std::optional<Figures> RedisBaseline(int seconds, const cpu_set_t& serverCpus) {
    const QString redis = QStandardPaths::findExecutable(QStringLiteral("redis-server"));
    if (redis.isEmpty()) {
        return std::nullopt;
    }
    QTemporaryDir directory;
    const int port = FreePort();
    QProcess process;
    process.setWorkingDirectory(directory.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Bound to loopback only; protected mode would refuse clients from
    // loopback addresses other than 127.0.0.1.
    process.start(redis, {"--port", QString::number(port), "--bind", "127.0.0.1", "--save", "",
                          "--appendonly", "no", "--maxclients", "1000", "--protected-mode", "no"});
    if (!process.waitForStarted(10000) || !process.waitForReadyRead(10000)) {
        std::fprintf(stderr, "redis-server did not start: %s\n", qPrintable(process.errorString()));
        return std::nullopt;
    }
    PinProcess(process.processId(), serverCpus);
    // Ready once it answers a PING.
    const Clock::time_point start = Clock::now();
    bool up = false;
    while (!up && Clock::now() - start < std::chrono::seconds(10)) {
        up = RedisPing(*ClientNumber(port, 0));
        if (!up) {
            process.waitForFinished(50);
        }
    }
    std::optional<Figures> figures;
    if (!up) {
        std::fprintf(stderr, "redis-server did not answer: %s\n", process.readAll().constData());
    } else {
        figures = Load(
            port, seconds, [](LoopbackClient&) { return true; }, RedisPing);
    }
    process.terminate();
    process.waitForFinished(10000);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    auto value = [&arguments](const char* name, const QString& fallback) {
        const qsizetype at = arguments.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < arguments.size() ? arguments[at + 1] : fallback;
    };
    const int seconds = qBound(1, value("--seconds", "5").toInt(), 60);
    const int cpuCount = static_cast<int>(std::thread::hardware_concurrency());
    // The server on its first N CPUs for each N asked, the generator always
    // on the CPUs above the largest N, so every row has the same generator.
    std::vector<int> serverCpuCounts;
    for (const QString& count : value("--server-cpus", "1,2,4").split(',')) {
        serverCpuCounts.push_back(qBound(1, count.toInt(), qMax(1, cpuCount - 1)));
    }
    const int mostServerCpus = *std::max_element(serverCpuCounts.begin(), serverCpuCounts.end());
    const cpu_set_t clientCpus = CpuRange(mostServerCpus, cpuCount);
    if (cpuCount > mostServerCpus) {
        ::sched_setaffinity(0, sizeof clientCpus, &clientCpus);
    }
    AnsiCodePage::Active();

    const QByteArray connect =
        BuildConnectCommand(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    const QByteArray signOn = WireTestClient::CallMessage(
        ServerProcedure::AvCode, {Encipher(QStringLiteral("DEMO1;DEMOVER1!"))});
    const QByteArray context =
        WireTestClient::CallMessage(ServerProcedure::CreateContext, {Encipher(ExampleContext)});
    const QByteArray echo = WireTestClient::CallMessage(ServerProcedure::ExampleEchoString,
                                                        {QStringLiteral("load phrase")});
    std::vector<Figures> demo;
    for (const int serverCpuCount : serverCpuCounts) {
        DemoServerProcess server;
        DemoServerProcess::Options options;
        options.executable = value("--server", QString());
        // One worker per CPU it is given.
        options.extraArguments = {QStringLiteral("--threads"), QString::number(serverCpuCount)};
        if (!server.Start(options)) {
            std::fprintf(stderr, "%s\n", qPrintable(server.Error()));
            return 1;
        }
        PinProcess(server.ProcessId(), CpuRange(0, serverCpuCount));
        demo.push_back(Load(
            server.Port(), seconds,
            [&](LoopbackClient& socket) {
                return socket.Exchange(connect) == QByteArray("accept") &&
                       socket.Exchange(signOn).value_or("0").startsWith("101") &&
                       socket.Exchange(context) == QByteArray("1");
            },
            [&](LoopbackClient& socket) {
                return socket.Exchange(echo) == QByteArray("load phrase");
            }));
    }
    // Single-threaded: more CPUs than one do not change it.
    const std::optional<Figures> redis = RedisBaseline(seconds, CpuRange(0, mostServerCpus));

    std::printf("generator on %d CPU(s), %d connections, %d s each\n", cpuCount - mostServerCpus,
                Connections, seconds);
    std::printf("| figure | baseline | ratio | goal |\n|---|---|---|---|\n");
    int failures = redis ? redis->failures : 0;
    for (std::size_t i = 0; i < demo.size(); ++i) {
        const Figures& row = demo[i];
        failures += row.failures;
        const int cpus = serverCpuCounts[i];
        if (redis) {
            std::printf(
                "| demo server on %d CPU(s): echo calls/s %.0f | redis-server PING %.0f |"
                " %.2f | >= 100,000 calls/s |\n",
                cpus, row.callsPerSecond, redis->callsPerSecond,
                row.callsPerSecond / redis->callsPerSecond);
            std::printf(
                "| demo server on %d CPU(s): p99 %.2f ms | redis-server p99 %.2f ms |"
                " %.2f | <= redis's |\n",
                cpus, row.p99Ms, redis->p99Ms, row.p99Ms / redis->p99Ms);
        } else {
            std::printf(
                "| demo server on %d CPU(s): echo calls/s %.0f | (redis-server not"
                " installed) | - | >= 100,000 calls/s |\n",
                cpus, row.callsPerSecond);
            std::printf("| demo server on %d CPU(s): p99 %.2f ms | - | - | <= redis's |\n", cpus,
                        row.p99Ms);
        }
    }
    std::printf("failures: %d\n", failures);
    return failures == 0 ? 0 : 1;
}
