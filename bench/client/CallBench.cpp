// The client's call path beside raw blocking-socket baselines against the
// same loopback server in the same run: a small echo call through every call
// form beside a raw ping-pong, and a 64 MiB reply of a million lines through
// strCall, lstCall and Call beside a raw read into a growing buffer.
//
// Besides the benchmarks, plain modes run one measurement per process:
//   --lines=N           the lines of the large reply (64 bytes each; 1M unless told)
//   --raw-kept=1        the raw baseline of --paired-large reads into a buffer
//                       kept between calls instead of a growing one
//   --peak=FORM         one bulk call inside MeasuredBulkCall; prints the peak
//                       memory it took as a multiple of the reply's bytes
//                       (FORM: raw, strCall, lstCall, Call)
//   --settled=FORM      one bulk call, then one more inside MeasuredBulkCall:
//                       the second finds what the first left (its list, its
//                       blocks, a kept raw buffer), as every call in the timed
//                       rounds does; for counting its instructions from outside
//   --paired-small=FORM, --paired-large=FORM [--rounds=N] [--per-round=K]
//                       rounds of K raw calls and K calls of FORM, the ratio
//                       of each round's two times (see MeasurePaired)
//                       (FORM for small calls may also be checked: raw with
//                       a non-blocking receive before each send)
//   --calls=FORM --count=N
//                       N small calls inside MeasuredCalls, for counting system
//                       calls and instructions from outside (FORM: raw, tCall,
//                       strCall, lstCall, Call)
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/BenchServer.h"
#include "linkor/base/MFunStr.h"
#include "linkor/client/Trpcl.h"
#include "linkor/wire/MessageEncoding.h"
#include "linkor/wire/Wsockc.h"
#include "tests/signon/Conversation.h"
#include "tests/support/ScriptedSignonUserInterface.h"

namespace {

constexpr int MaxReceivesPerReply = 1 << 20;

// A blocking TCP socket to the server, as a program without this library
// would talk to it.
class RawClient {
  public:
    explicit RawClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(fd_); }
    bool Connected() const { return connected_; }

    // Sends the request and reads until a receive ends with the end byte.
    qsizetype PingPong(const QByteArray& request) {
        ::send(fd_, request.constData(), static_cast<size_t>(request.size()), 0);
        qsizetype total = 0;
        for (int round = 0; round < MaxReceivesPerReply; ++round) {
            const ssize_t n = ::recv(fd_, buffer_, sizeof buffer_, 0);
            if (n <= 0) {
                return -1;
            }
            total += n;
            if (buffer_[n - 1] == EndOfMessage) {
                break;
            }
        }
        return total;
    }

    // Short exchanges before any call, as the component's connect and
    // sign-on make: what TCP learns from them (the round trip by which the
    // client's kernel tunes the receive window) decides whether that window
    // grows to hold a whole large reply. Without them the raw connection
    // settled too small for a 1 MiB reply in about one run in three, and its
    // reads took half as long again.
    void Greet(const QByteArray& request, int exchanges) {
        for (int i = 0; i < exchanges && connected_; ++i) {
            connected_ = PingPong(request) > 0;
        }
    }

    qsizetype CheckedPingPong(const QByteArray& request) {
        if (::recv(fd_, buffer_, sizeof buffer_, MSG_DONTWAIT) > 0) {
            return -1;  // the bench server never sends unasked
        }
        return PingPong(request);
    }

    // Sends the request and reads the whole reply into a growing buffer,
    // or into one kept between calls when the client was told to keep it.
    qsizetype BulkRead(const QByteArray& request) {
        ::send(fd_, request.constData(), static_cast<size_t>(request.size()), 0);
        QByteArray fresh;
        QByteArray& reply = keepBuffer ? kept_ : fresh;
        reply.resize(0);  // keeps the capacity
        for (int round = 0; round < MaxReceivesPerReply; ++round) {
            const ssize_t n = ::recv(fd_, buffer_, sizeof buffer_, 0);
            if (n <= 0) {
                break;
            }
            reply.append(buffer_, n);
            if (buffer_[n - 1] == EndOfMessage) {
                break;
            }
        }
        return reply.size();
    }

    bool keepBuffer = false;

  private:
    int fd_ = -1;
    QByteArray kept_;
    bool connected_ = false;
    char buffer_[32767];
};

QByteArray RawRequest(const QString& procedure) {
    TParams params;
    params[0]->SetPType(TParamType::literal);
    params[0]->SetValue(QStringLiteral("Hello"));
    return BuildPar(0, procedure, QStringLiteral("0"), &params);
}

// The short exchanges of the component's connect and silent sign-on.
int SignOnExchanges() {
    return 1 + int(SilentSignOn().size());
}

// A component signed on to the bench server, as an application holds one.
class SignedOnComponent {
  public:
    explicit SignedOnComponent(int port) {
        component.SetServer(QStringLiteral("127.0.0.1"));
        component.SetListenerPort(port);
        component.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
        component.SetConnected(true);
    }
    bool Connected() const { return component.Connected(); }
    // Sets up the next call as an application does before every call.
    TRPCLinkor& Prepare(const QString& procedure) {
        component.SetRemoteProcedure(procedure);
        TParamRecord* phrase = component.Param()[0];
        phrase->SetPType(TParamType::literal);
        phrase->SetValue(QStringLiteral("Hello"));
        return component;
    }

  private:
    ScriptedSignonUserInterface ui;
    ScopedSignonUserInterface installed{ui};

  public:
    TRPCLinkor component;
};

// A session connected to the bench server, for the transport's own call.
class ConnectedSession {
  public:
    explicit ConnectedSession(int port)
        : handle(session.NetworkConnect(false, QStringLiteral("127.0.0.1"), port, 30)) {}
    ~ConnectedSession() { session.NetworkDisconnect(handle); }
    // The parameters are kept and filled again for every call, as the
    // component keeps its own: making them is not the transport's work.
    QString Call(const QString& procedure) {
        params.Clear();
        params[0]->SetPType(TParamType::literal);
        params[0]->SetValue(QStringLiteral("Hello"));
        return session.tCall(handle, procedure, QStringLiteral("0"), &params, sec, app, 60);
    }
    TZQRWinsock session;
    int handle;
    TParams params;
    QString sec;
    QString app;
};

// `checked`: the raw ping-pong with a non-blocking receive before each send,
// as a client makes that never takes bytes a server sent unasked for the
// next reply: the floor of such a client.
enum class Form { raw, checked, tCall, strCall, lstCall, Call };

std::optional<Form> FormNamed(const std::string& name) {
    const std::pair<const char*, Form> forms[] = {
        {"raw", Form::raw},         {"checked", Form::checked}, {"tCall", Form::tCall},
        {"strCall", Form::strCall}, {"lstCall", Form::lstCall}, {"Call", Form::Call}};
    for (const auto& [text, form] : forms) {
        if (name == text) {
            return form;
        }
    }
    return std::nullopt;
}

// One call of the given form; returns a size so that nothing is optimised away.
class Caller {
  public:
    // `bulkLines`: the lines of the large reply.
    Caller(Form form, int port, int bulkLines = BenchServer::BulkLines)
        : form_(form), bulk_(BenchServer::BulkOf(bulkLines)), rawBulk_(RawRequest(bulk_)) {
        switch (form) {
            case Form::raw:
            case Form::checked:
                raw_.emplace(port);
                raw_->Greet(rawEcho_, SignOnExchanges());
                break;
            case Form::tCall:
                session_.emplace(port);
                break;
            default:
                component_.emplace(port);
        }
    }
    // The raw form reads large replies into a buffer kept between calls.
    void KeepRawBuffer() {
        if (raw_) {
            raw_->keepBuffer = true;
        }
    }
    bool Ready() const {
        return raw_ ? raw_->Connected() : session_ ? true : component_->Connected();
    }
    qsizetype Small() { return Once(BenchServer::Echo, rawEcho_, false); }
    qsizetype Large() { return Once(bulk_, rawBulk_, true); }

  private:
    qsizetype Once(const QString& procedure, const QByteArray& rawRequest, bool large) {
        switch (form_) {
            case Form::raw:
                return large ? raw_->BulkRead(rawRequest) : raw_->PingPong(rawRequest);
            case Form::checked:
                return raw_->CheckedPingPong(rawRequest);
            case Form::tCall:
                return session_->Call(procedure).size();
            case Form::strCall:
                return component_->Prepare(procedure).strCall().size();
            case Form::lstCall: {
                QStringList lines;
                component_->Prepare(procedure).lstCall(lines);
                return lines.size();
            }
            case Form::Call: {
                TRPCLinkor& component = component_->Prepare(procedure);
                component.Call();
                return component.Results().size();
            }
        }
        return 0;
    }

    Form form_;
    QString bulk_;
    QByteArray rawEcho_ = RawRequest(BenchServer::Echo);
    QByteArray rawBulk_;
    std::optional<RawClient> raw_;
    std::optional<ConnectedSession> session_;
    std::optional<SignedOnComponent> component_;
};

void RunSmall(benchmark::State& state, Form form) {
    BenchServer server;
    Caller caller(form, server.Port());
    if (!caller.Ready()) {
        state.SkipWithError("cannot connect to the bench server");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(caller.Small());
    }
}

void RunLarge(benchmark::State& state, Form form) {
    BenchServer server;
    Caller caller(form, server.Port());
    if (!caller.Ready()) {
        state.SkipWithError("cannot connect to the bench server");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(caller.Large());
    }
    state.SetBytesProcessed(state.iterations() * BenchServer::BulkDataBytes);
}

void BM_SmallRawPingPong(benchmark::State& state) {
    RunSmall(state, Form::raw);
}
void BM_SmallTCall(benchmark::State& state) {
    RunSmall(state, Form::tCall);
}
void BM_SmallStrCall(benchmark::State& state) {
    RunSmall(state, Form::strCall);
}
void BM_SmallLstCall(benchmark::State& state) {
    RunSmall(state, Form::lstCall);
}
void BM_SmallCall(benchmark::State& state) {
    RunSmall(state, Form::Call);
}
void BM_LargeRawRead(benchmark::State& state) {
    RunLarge(state, Form::raw);
}
void BM_LargeStrCall(benchmark::State& state) {
    RunLarge(state, Form::strCall);
}
void BM_LargeLstCall(benchmark::State& state) {
    RunLarge(state, Form::lstCall);
}
void BM_LargeCall(benchmark::State& state) {
    RunLarge(state, Form::Call);
}

// Small calls alternate with their baseline run by run, so that a change in
// the machine's load falls on both alike.
BENCHMARK(BM_SmallRawPingPong)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_SmallTCall)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_SmallStrCall)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_SmallLstCall)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_SmallCall)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_LargeRawRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_LargeStrCall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_LargeLstCall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_LargeCall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

qsizetype ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return qsizetype(resident) * sysconf(_SC_PAGESIZE);
}

qsizetype PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qsizetype(usage.ru_maxrss) * 1024;
}

// Kept out of line, so that callgrind can count the instructions of one
// large call from its entry to its exit.
[[gnu::noinline]] qsizetype MeasuredBulkCall(Caller& caller) {
    return caller.Large();
}

int MeasurePeak(Form form, int lines) {
    BenchServer server;
    Caller caller(form, server.Port(), lines);
    if (!caller.Ready()) {
        std::fprintf(stderr, "cannot connect to the bench server\n");
        return 1;
    }
    const qsizetype before = ResidentBytes();
    benchmark::DoNotOptimize(MeasuredBulkCall(caller));
    const double peak = double(PeakResidentBytes() - before) /
                        double(qsizetype(lines) * BenchServer::BulkLineBytes);
    std::printf("%.2f\n", peak);
    return 0;
}

int MeasureSettled(Form form, int lines) {
    BenchServer server;
    Caller caller(form, server.Port(), lines);
    caller.KeepRawBuffer();
    if (!caller.Ready()) {
        std::fprintf(stderr, "cannot connect to the bench server\n");
        return 1;
    }
    benchmark::DoNotOptimize(caller.Large());
    std::printf("%lld\n", static_cast<long long>(MeasuredBulkCall(caller)));
    return 0;
}

// Rounds of `perRound` raw calls and as many calls of `form`, each against
// a bench server of its own on the same CPU, the order turning every round;
// prints the median of the rounds' ratios (raw time over the form's), its
// quartiles, and the median time of one raw call and of one call of the
// form in microseconds. A drift in the machine's speed, which moves the
// medians of separate runs by tens of percent here, falls on both halves of
// a round alike.
int MeasurePaired(Form form, bool large, int rounds, int perRound, int lines, bool keptBuffer) {
    BenchServer rawServer;
    BenchServer formServer;
    Caller raw(Form::raw, rawServer.Port(), lines);
    if (keptBuffer) {
        raw.KeepRawBuffer();
    }
    Caller caller(form, formServer.Port(), lines);
    if (!raw.Ready() || !caller.Ready()) {
        std::fprintf(stderr, "cannot connect to the bench servers\n");
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    const auto timed = [&](Caller& who) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < perRound; ++i) {
            benchmark::DoNotOptimize(large ? who.Large() : who.Small());
        }
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / perRound;
    };
    std::vector<double> ratios;
    std::vector<double> rawTimes;
    std::vector<double> formTimes;
    for (int round = 0; round < rounds; ++round) {
        const bool rawFirst = round % 2 == 0;
        const double first = timed(rawFirst ? raw : caller);
        const double second = timed(rawFirst ? caller : raw);
        rawTimes.push_back(rawFirst ? first : second);
        formTimes.push_back(rawFirst ? second : first);
        ratios.push_back(rawTimes.back() / formTimes.back());
    }
    const auto quantile = [](std::vector<double> values, double q) {
        std::sort(values.begin(), values.end());
        return values[static_cast<std::size_t>(q * double(values.size() - 1))];
    };
    std::printf("%.4f %.4f %.4f %.2f %.2f\n", quantile(ratios, 0.5), quantile(ratios, 0.25),
                quantile(ratios, 0.75), quantile(rawTimes, 0.5), quantile(formTimes, 0.5));
    return 0;
}

// Kept out of line, so that callgrind can count from its entry to its exit.
[[gnu::noinline]] qsizetype MeasuredCalls(Caller& caller, long count) {
    qsizetype sink = 0;
    for (long i = 0; i < count; ++i) {
        sink += caller.Small();
    }
    return sink;
}

int CountCalls(Form form, long count) {
    BenchServer server;
    Caller caller(form, server.Port());
    if (!caller.Ready()) {
        std::fprintf(stderr, "cannot connect to the bench server\n");
        return 1;
    }
    benchmark::DoNotOptimize(MeasuredCalls(caller, count));
    return 0;
}

std::optional<std::string> Option(int argc, char** argv, const char* name) {
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') {
            return std::string(argv[i] + length + 1);
        }
    }
    return std::nullopt;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: call_bench [benchmark options]\n"
                 "       call_bench --peak=raw|strCall|lstCall|Call [--lines=N]\n"
                 "       call_bench --settled=raw|strCall|lstCall|Call [--lines=N]\n"
                 "       call_bench --calls=raw|tCall|strCall|lstCall|Call --count=N\n"
                 "       call_bench --paired-small=tCall|strCall|lstCall|Call"
                 " [--rounds=N] [--per-round=K]\n"
                 "       call_bench --paired-large=strCall|lstCall|Call"
                 " [--rounds=N] [--per-round=K] [--lines=N] [--raw-kept=1]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The component reads and writes machine settings: keep them in a
    // registry of its own, not the machine's.
    QTemporaryDir registry;
    qputenv(RegistryDirectoryVariable, registry.path().toLocal8Bit());

    const int lines =
        std::stoi(Option(argc, argv, "--lines").value_or(std::to_string(BenchServer::BulkLines)));
    if (lines < 1 || lines > BenchServer::BulkLines) {
        return Usage();
    }
    if (const auto peak = Option(argc, argv, "--peak")) {
        const auto form = FormNamed(*peak);
        return form && *form != Form::tCall && *form != Form::checked && lines > 0
                   ? MeasurePeak(*form, lines)
                   : Usage();
    }
    if (const auto settled = Option(argc, argv, "--settled")) {
        const auto form = FormNamed(*settled);
        return form && *form != Form::tCall && *form != Form::checked ? MeasureSettled(*form, lines)
                                                                      : Usage();
    }
    for (const char* size : {"--paired-small", "--paired-large"}) {
        if (const auto paired = Option(argc, argv, size)) {
            const auto form = FormNamed(*paired);
            const bool large = std::strcmp(size, "--paired-large") == 0;
            const int rounds = std::stoi(Option(argc, argv, "--rounds").value_or("100"));
            const int perRound = std::stoi(Option(argc, argv, "--per-round").value_or("1"));
            const bool bounded = rounds > 0 && rounds <= 10'000 && perRound > 0 &&
                                 perRound <= 100'000 && (!large || perRound <= 100);
            return form && *form != Form::raw &&
                           (!large || (*form != Form::tCall && *form != Form::checked)) && bounded
                       ? MeasurePaired(*form, large, rounds, perRound, lines,
                                       Option(argc, argv, "--raw-kept").has_value())
                       : Usage();
        }
    }
    if (const auto calls = Option(argc, argv, "--calls")) {
        const auto form = FormNamed(*calls);
        const long count = std::stol(Option(argc, argv, "--count").value_or("1000"));
        return form && count >= 0 && count <= 10'000'000 ? CountCalls(*form, count) : Usage();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
