// A small echo call through TRPCLinkor::strCall over TLS beside the same call
// in clear, in the same run, each against its own demo server on loopback.
//
// Besides the benchmarks, --paired-first [--rounds=N] times first calls over
// TLS (connect, handshake, sign-on, context, one echo, good-bye) in rounds
// that alternate the component with a raw TLS client sending the same
// request bytes, recorded from the component's own first call; it prints the
// median of the rounds' ratios (raw time over the component's), its
// quartiles, and the median times of each in milliseconds. With --clear the
// same first calls go to the server in clear, beside a raw TCP client.
//
// --paired-small [--rounds=N] [--per-round=M] times small calls over TLS in
// rounds of M calls that alternate the component with a raw TLS client
// repeating its recorded echo request on a connection signed on the same way.
// In the same rounds the raw client also calls in clear, and over TLS and in
// clear against a minimal OpenSSL server answering with the same reply, so
// that what TLS adds to a call on the demo server is measured against the
// least a server must add. It prints the median ratio (raw time over the
// component's), its quartiles, the median microseconds a call of the raw
// client and of the component, and the median microseconds TLS adds to a
// call on the demo server and on the minimal one.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DemoServerProcess.h"
#include "MinimalReplyServer.h"
#include "RawTlsClient.h"
#include "RecordingProxy.h"
#include "bench/support/LoopbackClient.h"
#include "bench/support/ProgramOptions.h"
#include "linkor/base/MFunStr.h"
#include "linkor/client/Trpcl.h"
#include "linkor/wire/ServerProcedures.h"
#include "linkor/wire/TlsSettings.h"

namespace {

// Members are destroyed in reverse order, so the clients go before the servers they talk to, and
// the temporary directories go last.
struct Fixture {
    QTemporaryDir registry;
    QTemporaryDir certificates;
    DemoServerProcess clear;
    DemoServerProcess tls;
    std::unique_ptr<TRPCLinkor> clearClient;
    std::unique_ptr<TRPCLinkor> tlsClient;
    QString error;
};

// Registered benchmarks are plain functions without a fixture argument, so they reach it through
// this pointer. main sets it after SetUp succeeds and before the runs start.
Fixture* fixture = nullptr;

// Returns a connected component with its context created, or null with the reason in `error`. The
// context is only asked for once the connection stands.
std::unique_ptr<TRPCLinkor> SignedOn(int port, QString& error) {
    auto component = std::make_unique<TRPCLinkor>();
    component->SetServer(QStringLiteral("127.0.0.1"));
    component->SetListenerPort(port);
    component->SetAccessVerifyCodes(QStringLiteral("DEMO1;DEMOVER1!"));
    component->SetShowErrorMsgs(TShowErrorMsgs::semQuiet);
    component->SetConnected(true);
    if (!component->Connected() || !component->CreateContext(ExampleContext)) {
        error = component->RPCLError();
        return nullptr;
    }
    return component;
}

bool SetUp(Fixture& f) {
    // Set before the script, the servers and the components, so that whatever reads the variable
    // later finds the temporary directory.
    qputenv("LINKOR_REGISTRY_DIR", f.registry.path().toLocal8Bit());
    QProcess script;
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(LINKOR_MAKE_DEMO_TLS), f.certificates.path()});
    // waitForFinished is also false when the script never started or took over 60 seconds, cases
    // the exit code alone would not show.
    if (!script.waitForFinished(60'000) || script.exitCode() != 0) {
        f.error = QStringLiteral("make-demo-tls.sh failed");
        return false;
    }
    const QString dir = f.certificates.path();
    DemoServerProcess::Options tlsOptions;
    tlsOptions.extraArguments = {QStringLiteral("--tls-cert"), dir + QStringLiteral("/server.pem"),
                                 QStringLiteral("--tls-key"), dir + QStringLiteral("/server.key")};
    // The TLS server is not started when the clear one fails, and the error joins the texts of
    // both.
    if (!f.clear.Start() || !f.tls.Start(tlsOptions)) {
        f.error = f.clear.Error() + f.tls.Error();
        return false;
    }
    // The TLS settings belong to the whole process, so the order matters: the clear client signs
    // on before they are set, the TLS client while they are set, and then they are taken back.
    f.clearClient = SignedOn(f.clear.Port(), f.error);
    TlsSettings settings;
    settings.enabled = true;
    settings.caFile = dir + QStringLiteral("/ca.pem");
    SetProcessTlsSettings(settings);
    f.tlsClient = SignedOn(f.tls.Port(), f.error);
    SetProcessTlsSettings(std::nullopt);
    return f.clearClient && f.tlsClient;
}

void Echo1(TRPCLinkor& component) {
    component.SetRemoteProcedure(ServerProcedure::ExampleEchoString);
    component.Param()[0]->SetPType(TParamType::literal);
    component.Param()[0]->SetValue(QStringLiteral("twelve bytes"));
    benchmark::DoNotOptimize(component.strCall());
}

void Echo(benchmark::State& state, TRPCLinkor& component) {
    for (auto _ : state) {
        Echo1(component);
    }
}

void BM_SmallCallInClear(benchmark::State& state) {
    Echo(state, *fixture->clearClient);
}
void BM_SmallCallOverTls(benchmark::State& state) {
    Echo(state, *fixture->tlsClient);
}

// A new connection each time: connect, handshake, sign-on, context, one
// echo. The TLS one differs by the TLS handshake and whatever the client
// prepares for it.
void FirstCall(benchmark::State& state, int port, bool tls) {
    if (tls) {
        TlsSettings settings;
        settings.enabled = true;
        settings.caFile = fixture->certificates.path() + QStringLiteral("/ca.pem");
        SetProcessTlsSettings(settings);
    }
    for (auto _ : state) {
        QString error;
        std::unique_ptr<TRPCLinkor> component = SignedOn(port, error);
        if (!component) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        Echo1(*component);
    }
    SetProcessTlsSettings(std::nullopt);
}

void BM_FirstCallInClear(benchmark::State& state) {
    FirstCall(state, fixture->clear.Port(), false);
}
void BM_FirstCallOverTls(benchmark::State& state) {
    FirstCall(state, fixture->tls.Port(), true);
}

BENCHMARK(BM_SmallCallInClear)->MinTime(1.0);
BENCHMARK(BM_SmallCallOverTls)->MinTime(1.0);
BENCHMARK(BM_FirstCallInClear)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FirstCallOverTls)->Unit(benchmark::kMillisecond)->Iterations(20);

// The component's first call against the clear server, recorded request by request.
std::vector<QByteArray> RecordFirstCall(QString& error) {
    RecordingProxy proxy(fixture->clear.Port());
    if (!proxy.Listening()) {
        error = QStringLiteral("the recording proxy cannot listen");
        return {};
    }
    {
        std::unique_ptr<TRPCLinkor> component = SignedOn(proxy.Port(), error);
        if (!component) {
            return {};
        }
        Echo1(*component);
    }
    return proxy.Requests();
}

// The raw first call in clear: connect, then each request sent whole and its
// reply read, as a program without this library would.
bool RawClearFirstCall(int port, const std::vector<QByteArray>& requests) {
    constexpr int LimitMs = 10'000;
    LoopbackClient client(port, "127.0.0.1", LimitMs);
    for (const QByteArray& request : requests) {
        if (!client.Exchange(request)) {
            return false;
        }
    }
    return client.Connected();
}

int PairedFirstCalls(int rounds, bool tls) {
    QString error;
    const std::vector<QByteArray> requests = RecordFirstCall(error);
    if (requests.empty()) {
        std::fprintf(stderr, "tls_call_bench: cannot record a first call: %s\n", qPrintable(error));
        return 1;
    }
    std::fprintf(stderr, "tls_call_bench: the first call is %zu requests\n", requests.size());
    const QString caFile = fixture->certificates.path() + QStringLiteral("/ca.pem");
    RawTlsClient raw(caFile);
    if (tls) {
        TlsSettings settings;
        settings.enabled = true;
        settings.caFile = caFile;
        SetProcessTlsSettings(settings);
    }
    const int port = tls ? fixture->tls.Port() : fixture->clear.Port();
    using Clock = std::chrono::steady_clock;
    const auto milliseconds = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    const auto timeRaw = [&] {
        const Clock::time_point start = Clock::now();
        const bool ran = tls ? raw.Run(port, requests) : RawClearFirstCall(port, requests);
        return ran ? milliseconds(start) : -1.0;
    };
    const auto timeComponent = [&] {
        const Clock::time_point start = Clock::now();
        QString failed;
        std::unique_ptr<TRPCLinkor> component = SignedOn(port, failed);
        if (!component) {
            return -1.0;
        }
        Echo1(*component);
        component.reset();
        return milliseconds(start);
    };
    std::vector<double> ratios;
    std::vector<double> rawTimes;
    std::vector<double> componentTimes;
    for (int round = 0; round < rounds; ++round) {
        const bool rawFirst = round % 2 == 0;
        const double first = rawFirst ? timeRaw() : timeComponent();
        const double second = rawFirst ? timeComponent() : timeRaw();
        const double rawTime = rawFirst ? first : second;
        const double componentTime = rawFirst ? second : first;
        if (rawTime < 0 || componentTime < 0) {
            std::fprintf(stderr, "tls_call_bench: a first call failed: %s\n",
                         tls ? qPrintable(raw.Error()) : "a request went unanswered");
            return 1;
        }
        rawTimes.push_back(rawTime);
        componentTimes.push_back(componentTime);
        ratios.push_back(rawTime / componentTime);
    }
    SetProcessTlsSettings(std::nullopt);
    const auto quantile = [](std::vector<double> values, double q) {
        std::sort(values.begin(), values.end());
        return values[static_cast<std::size_t>(q * double(values.size() - 1))];
    };
    std::printf("%.4f %.4f %.4f %.3f %.3f\n", quantile(ratios, 0.5), quantile(ratios, 0.25),
                quantile(ratios, 0.75), quantile(rawTimes, 0.5), quantile(componentTimes, 0.5));
    return 0;
}

// The median time a call, in microseconds, of `calls` calls of `call`.
template <typename Call>
double MicrosecondsPerCall(int calls, Call call) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) {
        if (!call()) {
            return -1.0;
        }
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
               .count() /
           calls;
}

double Median(std::vector<double> values, double q = 0.5) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * double(values.size() - 1))];
}

int PairedSmallCalls(int rounds, int perRound) {
    QString error;
    const std::vector<QByteArray> requests = RecordFirstCall(error);
    if (requests.size() < 2) {
        std::fprintf(stderr, "tls_call_bench: cannot record a first call: %s\n", qPrintable(error));
        return 1;
    }
    // Everything but the good-bye signs on and ends with the echo.
    const std::vector<QByteArray> signOn(requests.begin(), requests.end() - 1);
    const QByteArray& echo = signOn.back();
    const QString dir = fixture->certificates.path();
    RawTlsClient rawTls(dir + QStringLiteral("/ca.pem"));
    RawTlsClient rawClear(dir + QStringLiteral("/ca.pem"));
    const auto signedOn = [&signOn](RawTlsClient& client, int port, bool tls) {
        if (!client.Open(port, tls)) {
            return false;
        }
        for (const QByteArray& request : signOn) {
            if (!client.Exchange(request)) {
                return false;
            }
        }
        return true;
    };
    if (!signedOn(rawTls, fixture->tls.Port(), true) ||
        !signedOn(rawClear, fixture->clear.Port(), false)) {
        std::fprintf(stderr, "tls_call_bench: the raw client cannot sign on: %s %s\n",
                     qPrintable(rawTls.Error()), qPrintable(rawClear.Error()));
        return 1;
    }
    const QByteArray reply = rawClear.LastReply();
    MinimalReplyServer minimalTls(reply, dir + QStringLiteral("/server.pem"),
                                  dir + QStringLiteral("/server.key"));
    MinimalReplyServer minimalClear(reply, {}, {});
    RawTlsClient toMinimalTls(dir + QStringLiteral("/ca.pem"));
    RawTlsClient toMinimalClear(dir + QStringLiteral("/ca.pem"));
    if (!minimalTls.Listening() || !minimalClear.Listening() ||
        !toMinimalTls.Open(minimalTls.Port(), true) ||
        !toMinimalClear.Open(minimalClear.Port(), false)) {
        std::fprintf(stderr, "tls_call_bench: the minimal server cannot be reached\n");
        return 1;
    }
    TRPCLinkor& component = *fixture->tlsClient;
    const auto componentCall = [&component] {
        Echo1(component);
        return component.RPCLError().isEmpty();
    };
    const auto exchange = [&echo](RawTlsClient& client) {
        return [&client, &echo] { return client.Exchange(echo); };
    };
    enum { Component, RawTls, RawClear, MinimalTls, MinimalClear, Kinds };
    std::vector<double> times[Kinds];
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        double t[Kinds];
        const bool componentFirst = round % 2 == 0;
        if (componentFirst) {
            t[Component] = MicrosecondsPerCall(perRound, componentCall);
        }
        t[RawTls] = MicrosecondsPerCall(perRound, exchange(rawTls));
        if (!componentFirst) {
            t[Component] = MicrosecondsPerCall(perRound, componentCall);
        }
        t[RawClear] = MicrosecondsPerCall(perRound, exchange(rawClear));
        t[MinimalTls] = MicrosecondsPerCall(perRound, exchange(toMinimalTls));
        t[MinimalClear] = MicrosecondsPerCall(perRound, exchange(toMinimalClear));
        for (int kind = 0; kind < Kinds; ++kind) {
            if (t[kind] < 0) {
                std::fprintf(stderr, "tls_call_bench: a small call failed (%d)\n", kind);
                return 1;
            }
            times[kind].push_back(t[kind]);
        }
        ratios.push_back(t[RawTls] / t[Component]);
    }
    std::vector<double> demoCost;
    std::vector<double> minimalCost;
    for (int round = 0; round < rounds; ++round) {
        demoCost.push_back(times[RawTls][round] - times[RawClear][round]);
        minimalCost.push_back(times[MinimalTls][round] - times[MinimalClear][round]);
    }
    std::printf("%.4f %.4f %.4f %.2f %.2f %.2f %.2f\n", Median(ratios), Median(ratios, 0.25),
                Median(ratios, 0.75), Median(times[RawTls]), Median(times[Component]),
                Median(demoCost), Median(minimalCost));
    rawTls.Exchange(requests.back());
    rawClear.Exchange(requests.back());
    return 0;
}

// The value of --name=value, or 0 when the option is absent or not a number.
int IntegerOption(int argc, char** argv, const char* name) {
    return std::atoi(Option(argc, argv, name).value_or("0").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool pairedFirst = HasFlag(argc, argv, "--paired-first");
    const bool pairedSmall = HasFlag(argc, argv, "--paired-small");
    if (!pairedFirst && !pairedSmall) {
        benchmark::Initialize(&argc, argv);
    }
    auto f = std::make_unique<Fixture>();
    if (!SetUp(*f)) {
        std::fprintf(stderr, "tls_call_bench: %s\n", qPrintable(f->error));
        return 1;
    }
    fixture = f.get();
    if (pairedSmall) {
        const int rounds = IntegerOption(argc, argv, "--rounds");
        const int perRound = IntegerOption(argc, argv, "--per-round");
        const int result = PairedSmallCalls(rounds > 0 && rounds <= 1000 ? rounds : 41,
                                            perRound > 0 && perRound <= 100'000 ? perRound : 500);
        f->clearClient.reset();
        f->tlsClient.reset();
        return result;
    }
    if (pairedFirst) {
        const int rounds = IntegerOption(argc, argv, "--rounds");
        const int result = PairedFirstCalls(rounds > 0 && rounds <= 1000 ? rounds : 21,
                                            !HasFlag(argc, argv, "--clear"));
        f->clearClient.reset();
        f->tlsClient.reset();
        return result;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    f->clearClient.reset();
    f->tlsClient.reset();
    return 0;
}
