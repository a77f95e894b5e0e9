// The demo server under load: 200 clients at once, each making 1,000 echo
// calls over its own connection, from 100 loopback addresses (as many
// clients come from many machines; one address gets only a share of the
// server). Reports calls per second, the 99th
// percentile of the call latency, and failures (which must be none).
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <thread>
#include <vector>

#include "DemoServerProcess.h"
#include "WireTestClient.h"
#include "linkor/util/ZQRHash.h"
#include "linkor/wire/AnsiCodePage.h"
#include "linkor/wire/MessageEncoding.h"
#include "linkor/wire/ReplyReader.h"
#include "linkor/wire/ServerProcedures.h"

namespace {

constexpr int Clients = 200;
constexpr int CallsPerClient = 1000;
constexpr int ReceiveLimitSeconds = 30;
// Client i binds address i % 100, so clients 3 and 103 share one and each address carries two of
// the 200 connections.
constexpr int ClientAddresses = 100;

using Clock = std::chrono::steady_clock;

// A blocking client on a raw socket, so that 200 of them can run on their
// own threads without sharing any client state.
class LoadClient {
  public:
    // `from`: the client's own loopback address, 127.0.1.1 and up.
    LoadClient(int port, int from) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        // The sum is made in host order and swapped by htonl. Loopback plus 0x100 plus 1 ends in
        // .1.2 for `from` 0 and in .1.101 for `from` 99. The source port stays 0, so the kernel
        // picks a free one.
        source.sin_addr.s_addr =
            htonl(INADDR_LOOPBACK + 0x100 + 1 + static_cast<std::uint32_t>(from));
        ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source);
        // The limit holds for each recv, not for a whole reply. A silent server makes recv return
        // -1 after 30 seconds, so the thread ends and can be joined.
        timeval limit{ReceiveLimitSeconds, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        // Without this, Nagle's algorithm could hold back a small request until earlier data is
        // acknowledged, and that wait would be measured as latency.
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed connect is only remembered here: every later Exchange then returns nothing, and
        // the client's calls end up among the failures.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~LoadClient() { ::close(fd_); }

    // The reply data, or nothing on any failure or refusal.
    std::optional<QByteArray> Exchange(const QByteArray& message) {
        if (!connected_ || ::send(fd_, message.constData(), message.size(), 0) != message.size()) {
            return std::nullopt;
        }
        // The reader lives for one reply, and the next request goes out only after Exchange
        // returns, so a connection has one request in flight at a time.
        ReplyReader reader;
        char buffer[4096];
        while (reader.CurrentStatus() == ReplyReader::Status::NeedMore) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return std::nullopt;
            }
            // TCP may deliver a reply in several pieces; the loop goes on until the reader stops
            // asking for more.
            reader.Feed(QByteArrayView(buffer, n));
        }
        // A reply that is complete but carries a security segment counts as a refusal.
        if (reader.CurrentStatus() != ReplyReader::Status::Complete ||
            !reader.SecuritySegment().isEmpty()) {
            return std::nullopt;
        }
        return reader.Data();
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

// ServerLoad fills this by position, so the order of the fields must match its initialiser. The
// threads share one const instance and only read it.
struct Messages {
    QByteArray connect;
    QByteArray signOn;
    QByteArray context;
    QByteArray echo;
    QByteArray bye;
};

// Written by one thread and read after that thread is joined, so it needs no lock. Only successful
// calls leave a latency.
struct ClientResult {
    std::vector<double> latenciesMs;
    int failures = 0;
};

void RunClient(int port, int from, const Messages& m, std::barrier<>& ready, ClientResult& result) {
    LoadClient client(port, from);
    // The && chain sends each step only after the one before it succeeded. An empty optional never
    // equals a QByteArray, and the "0" fallback cannot start with "101", so a lost reply fails the
    // step.
    const bool signedOn = client.Exchange(m.connect) == QByteArray("accept") &&
                          client.Exchange(m.signOn).value_or("0").startsWith("101") &&
                          client.Exchange(m.context) == QByteArray("1");
    // Clients that failed to sign on must arrive too: the barrier counts every client, and one
    // missing would block all the others and ServerLoad.
    ready.arrive_and_wait();
    if (!signedOn) {
        // Counting every call keeps latencies plus failures at 200,000 in total, whatever goes
        // wrong.
        result.failures = CallsPerClient;
        return;
    }
    result.latenciesMs.reserve(CallsPerClient);
    for (int i = 0; i < CallsPerClient; ++i) {
        const Clock::time_point start = Clock::now();
        const std::optional<QByteArray> reply = client.Exchange(m.echo);
        const Clock::time_point end = Clock::now();
        if (reply != QByteArray("load phrase")) {
            ++result.failures;
            continue;
        }
        result.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(end - start).count());
    }
    client.Exchange(m.bye);
}

void ServerLoad(benchmark::State& state) {
    DemoServerProcess server;
    if (!server.Start()) {
        state.SkipWithError(server.Error().toStdString().c_str());
        return;
    }
    AnsiCodePage::Active();
    const Messages m{
        BuildConnectCommand(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")),
        WireTestClient::CallMessage(ServerProcedure::AvCode,
                                    {Encipher(QStringLiteral("DEMO1;DEMOVER1!"))}),
        WireTestClient::CallMessage(ServerProcedure::CreateContext, {Encipher(ExampleContext)}),
        WireTestClient::CallMessage(ServerProcedure::ExampleEchoString,
                                    {QStringLiteral("load phrase")}),
        BuildByeCommand()};

    for (auto _ : state) {
        // Sized before the first thread starts, because the threads hold references to the
        // elements and growth would move them.
        std::vector<ClientResult> results(Clients);
        // One place more than the clients, for this thread, which starts the clock.
        std::barrier ready(Clients + 1);
        std::vector<std::thread> threads;
        threads.reserve(Clients);
        for (int i = 0; i < Clients; ++i) {
            threads.emplace_back(RunClient, server.Port(), i % ClientAddresses, std::cref(m),
                                 std::ref(ready), std::ref(results[static_cast<std::size_t>(i)]));
        }
        ready.arrive_and_wait();
        // Connecting and signing on are over by now, so the time covers the echo calls and the
        // closing bye, up to the slowest client.
        const Clock::time_point start = Clock::now();
        for (std::thread& thread : threads) {
            thread.join();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);

        std::vector<double> all;
        int failures = 0;
        for (const ClientResult& r : results) {
            all.insert(all.end(), r.latenciesMs.begin(), r.latenciesMs.end());
            failures += r.failures;
        }
        std::sort(all.begin(), all.end());
        // With 200,000 latencies the index is 0.99 * 199,999, cut to 197,999. The empty case is
        // taken apart because size() - 1 would wrap around.
        const double p99 = all.empty() ? 0 : all[static_cast<std::size_t>(0.99 * (all.size() - 1))];
        state.counters["calls_per_second"] = static_cast<double>(all.size()) / seconds;
        state.counters["p99_ms"] = p99;
        state.counters["failures"] = failures;
        if (failures != 0) {
            state.SkipWithError("some calls failed");
        }
    }
}

// One iteration is already 200,000 calls. Manual time takes the span set by SetIterationTime,
// which leaves out starting threads and signing on.
BENCHMARK(ServerLoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
