// A call with one list parameter of N entries, filled through
// Param[0]->Mult() and sent by strCall, beside two baselines in the same run:
// the same request bytes sent raw, and a bare case-folded QHash fill of the
// same entries followed by that raw send.
//
//   list_call_bench --entries=N [--rounds=R] [--per-round=K]
//   list_call_bench --entries=N --count
//   list_call_bench --entries=N --phases [--rounds=R] [--per-round=K]
//
// Rounds of K calls of each leg, each against a bench server of its own, the
// order turning every round. Prints the median of the rounds' ratios raw
// over the call, its quartiles, the median of the call over the hash-and-raw
// leg, and the call's median time per entry in nanoseconds.
//
// With --count it makes one call to settle the component, then one more
// inside MeasuredListCall, for counting that call's instructions from outside
// (the server's thread apart).
//
// With --phases it times the client's own work on the list without a
// connection: filling it, composing the message, clearing it, as a call does
// them, and prints the median of each in nanoseconds per entry.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/BenchServer.h"
#include "bench/support/LoopbackClient.h"
#include "bench/support/ProgramOptions.h"
#include "linkor/base/MFunStr.h"
#include "linkor/client/Trpcl.h"
#include "linkor/wire/MessageEncoding.h"
#include "tests/support/ScriptedSignonUserInterface.h"

namespace {

constexpr int LimitMs = 60'000;
constexpr int MaxReceivesPerReply = 1 << 16;

struct ListEntries {
    QStringList subscripts;
    QStringList values;
};

ListEntries Entries(int count) {
    ListEntries entries;
    entries.subscripts.reserve(count);
    entries.values.reserve(count);
    for (int i = 1; i <= count; ++i) {
        entries.subscripts << QStringLiteral("Key%1").arg(i);
        entries.values << QStringLiteral("value %1").arg(i);
    }
    return entries;
}

void FillList(TParams& params, const ListEntries& entries) {
    TParamRecord* record = params[0];
    record->SetPType(TParamType::list);
    TMult* mult = record->Mult();
    for (qsizetype i = 0; i < entries.subscripts.size(); ++i) {
        mult->SetFMultiple(entries.subscripts.at(i), entries.values.at(i));
    }
}

// The raw leg: a blocking socket that sends bytes composed beforehand and
// reads the short reply into a kept buffer.
class RawSender {
  public:
    RawSender(int port, QByteArray request)
        : client_(port, "127.0.0.1", LimitMs), request_(std::move(request)) {}
    bool Ready() const { return client_.Connected(); }
    qsizetype Call() {
        if (!client_.Send(request_)) {
            return -1;
        }
        qsizetype total = 0;
        for (int round = 0; round < MaxReceivesPerReply; ++round) {
            const qsizetype n = client_.Receive(buffer_.data(), qsizetype(buffer_.size()));
            if (n <= 0) {
                return -1;
            }
            total += n;
            if (buffer_[std::size_t(n - 1)] == EndOfMessage) {
                break;
            }
        }
        return total;
    }

  private:
    LoopbackClient client_;
    QByteArray request_;
    std::array<char, 65536> buffer_{};
};

class ListCaller {
  public:
    ListCaller(int port, const ListEntries& entries) : entries_(entries) {
        component_.SetServer(QStringLiteral("127.0.0.1"));
        component_.SetListenerPort(port);
        component_.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
        component_.SetConnected(true);
    }
    bool Ready() const { return component_.Connected(); }
    // Not the same code as Call, so that the compiler does not fold the two
    // into one function, and the settling call is not counted with it.
    [[gnu::noinline]] qsizetype MeasuredListCall() {
        const qsizetype size = Call();
        benchmark::ClobberMemory();
        return size;
    }
    qsizetype Call() {
        component_.SetRemoteProcedure(BenchServer::Echo);
        FillList(component_.Param(), entries_);
        return component_.strCall().size();
    }

  private:
    ScriptedSignonUserInterface ui_;
    ScopedSignonUserInterface installed_{ui_};
    TRPCLinkor component_;
    const ListEntries& entries_;
};

// The floor the call is held to: the entries into a bare hash under folded
// keys, then the raw send.
qsizetype HashFill(const ListEntries& entries) {
    QHash<QString, QString> hash;
    for (qsizetype i = 0; i < entries.subscripts.size(); ++i) {
        hash.insert(entries.subscripts.at(i).toCaseFolded(), entries.values.at(i));
    }
    return hash.size();
}

double Quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * double(values.size() - 1))];
}

int Count(int count) {
    const ListEntries entries = Entries(count);
    BenchServer server;
    ListCaller caller(server.Port(), entries);
    if (!caller.Ready() || caller.Call() <= 0 || caller.MeasuredListCall() <= 0) {
        std::fprintf(stderr, "the bench server did not answer the list call\n");
        return 1;
    }
    return 0;
}

int Phases(int count, int rounds, int perRound) {
    using Clock = std::chrono::steady_clock;
    const ListEntries entries = Entries(count);
    TParams params;
    QByteArray message;
    std::vector<double> phases[3];
    for (int round = 0; round < rounds; ++round) {
        double nanoseconds[3] = {};
        for (int i = 0; i < perRound; ++i) {
            const Clock::time_point start = Clock::now();
            FillList(params, entries);
            const Clock::time_point filled = Clock::now();
            BuildParInto(message, BenchServer::Echo, QStringLiteral("0"), &params);
            benchmark::DoNotOptimize(message.data());
            const Clock::time_point composed = Clock::now();
            params.Clear();
            const Clock::time_point cleared = Clock::now();
            const Clock::time_point marks[] = {start, filled, composed, cleared};
            for (int phase = 0; phase < 3; ++phase) {
                nanoseconds[phase] +=
                    std::chrono::duration<double, std::nano>(marks[phase + 1] - marks[phase])
                        .count();
            }
        }
        for (int phase = 0; phase < 3; ++phase) {
            phases[phase].push_back(nanoseconds[phase] / perRound / count);
        }
    }
    std::printf("fill %.2f compose %.2f clear %.2f\n", Quantile(phases[0], 0.5),
                Quantile(phases[1], 0.5), Quantile(phases[2], 0.5));
    return 0;
}

int Measure(int count, int rounds, int perRound) {
    const ListEntries entries = Entries(count);
    TParams params;
    FillList(params, entries);
    const QByteArray request = BuildPar(0, BenchServer::Echo, QStringLiteral("0"), &params);

    BenchServer rawServer;
    BenchServer hashServer;
    BenchServer callServer;
    RawSender raw(rawServer.Port(), request);
    RawSender hashed(hashServer.Port(), request);
    ListCaller caller(callServer.Port(), entries);
    if (!raw.Ready() || !hashed.Ready() || !caller.Ready()) {
        std::fprintf(stderr, "cannot connect to the bench servers\n");
        return 1;
    }
    if (caller.Call() <= 0 || raw.Call() <= 0) {
        std::fprintf(stderr, "the bench server did not answer the list call\n");
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    const auto timed = [perRound](const std::function<qsizetype()>& leg) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < perRound; ++i) {
            benchmark::DoNotOptimize(leg());
        }
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / perRound;
    };
    const std::function<qsizetype()> legs[3] = {
        [&] { return raw.Call(); },
        [&] { return HashFill(entries) + hashed.Call(); },
        [&] { return caller.Call(); },
    };
    std::vector<double> rawOverCall;
    std::vector<double> callOverHash;
    std::vector<double> perEntry;
    for (int round = 0; round < rounds; ++round) {
        double times[3] = {};
        for (int k = 0; k < 3; ++k) {
            const int leg = (round + k) % 3;
            times[leg] = timed(legs[leg]);
        }
        rawOverCall.push_back(times[0] / times[2]);
        callOverHash.push_back(times[2] / times[1]);
        perEntry.push_back(times[2] / count);
    }
    std::printf("%.4f %.4f %.4f %.3f %.2f\n", Quantile(rawOverCall, 0.5),
                Quantile(rawOverCall, 0.25), Quantile(rawOverCall, 0.75),
                Quantile(callOverHash, 0.5), Quantile(perEntry, 0.5));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The component reads and writes machine settings: keep them in a
    // registry of its own, not the machine's.
    QTemporaryDir registry;
    qputenv(RegistryDirectoryVariable, registry.path().toLocal8Bit());

    const int entries = std::stoi(Option(argc, argv, "--entries").value_or("1000"));
    const int rounds = std::stoi(Option(argc, argv, "--rounds").value_or("21"));
    const int perRound = std::stoi(Option(argc, argv, "--per-round").value_or("10"));
    if (entries < 1 || entries > 1'000'000 || rounds < 1 || rounds > 10'000 || perRound < 1 ||
        perRound > 100'000) {
        std::fprintf(stderr,
                     "usage: list_call_bench --entries=1..1000000 [--rounds=N] [--per-round=K] "
                     "[--count | --phases]\n");
        return 2;
    }
    if (HasFlag(argc, argv, "--count")) {
        return Count(entries);
    }
    if (HasFlag(argc, argv, "--phases")) {
        return Phases(entries, rounds, perRound);
    }
    return Measure(entries, rounds, perRound);
}
