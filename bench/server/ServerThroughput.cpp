// The demo server's throughput beside a minimal epoll echo server of our own
// on the same CPUs, in the same run: 200 connections of signed-on echo calls,
// the servers on the first N CPUs that this process may use (one worker or
// thread each), the load generator on the rest of them. Rounds against the
// two servers take turns, so both see the same load of the machine; the
// figures are medians over the rounds, and the ratios medians of each
// round's pair. Prints rows "figure | baseline | ratio | goal".
//
//   bench_server_throughput [--server PATH] [--baseline PATH] [--seconds N]
//                           [--rounds N] [--server-cpus N,N,...] [--strace]
//                           [--generator-threads N]
//
// The generator runs two threads per server CPU (at most one per CPU of its
// own) unless told otherwise: with a thread on each of its CPUs, most of
// them slept, and waking them took half the servers' CPU per reply.
// --strace also counts the system calls of each server per reply, over one
// more round with strace attached (which slows both alike).
#include <sched.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "DemoServerProcess.h"
#include "EchoLoad.h"
#include "WireTestClient.h"
#include "bench/support/Affinity.h"
#include "linkor/base/AnsiCodePage.h"
#include "linkor/util/ZQRHash.h"
#include "linkor/wire/MessageEncoding.h"
#include "linkor/wire/ServerProcedures.h"
#include "tests/support/ServerProcess.h"

namespace {

// Long enough for 200 sign-ons hashing on one CPU.
constexpr auto PrepareLimit = std::chrono::seconds(120);
constexpr int StartLimitMs = 30000;
constexpr int StraceAttachLimitMs = 10000;
const QByteArray Phrase = QByteArrayLiteral("load phrase");

std::vector<int> AllowedCpus() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ::sched_getaffinity(0, sizeof allowed, &allowed);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            cpus.push_back(cpu);
        }
    }
    return cpus;
}

cpu_set_t CpuSet(std::vector<int>::const_iterator first, std::vector<int>::const_iterator end) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    for (auto it = first; it != end; ++it) {
        CPU_SET(*it, &cpus);
    }
    return cpus;
}

// The CPU time of every thread of process `pid` so far, in seconds.
double ProcessCpuSeconds(qint64 pid) {
    double seconds = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (file.open(QIODevice::ReadOnly)) {
            seconds += file.readAll().split(' ').value(0).toDouble() / 1e9;
        }
    }
    return seconds;
}

// The baseline server, started and stopped like the demo server.
class BaselineProcess {
  public:
    bool Start(const QString& executable, int threads, QString& error) {
        process_.start(executable, {QStringLiteral("--threads"), QString::number(threads)});
        const QRegularExpression listening(QStringLiteral("listening on 127.0.0.1:(\\d+)"));
        port_ = AwaitListeningPort(process_, listening, QDeadlineTimer(StartLimitMs));
        if (port_ != 0) {
            return true;
        }
        error = QStringLiteral("%1 did not report listening: %2")
                    .arg(executable, QString::fromLocal8Bit(process_.readAllStandardError()));
        return false;
    }
    ~BaselineProcess() {
        process_.kill();
        process_.waitForFinished(StartLimitMs);
    }
    int Port() const { return port_; }
    qint64 ProcessId() const { return process_.processId(); }

  private:
    QProcess process_;
    int port_ = 0;
};

// strace counting the system calls of every thread of a process until
// Finish().
class SyscallCount {
  public:
    // Returns once strace says it is attached ("Process N attached with M
    // threads").
    bool Attach(qint64 pid, QString& error) {
        process_.start(QStringLiteral("strace"),
                       {"-c", "-f", "-o", output_.filePath("count"), "-p", QString::number(pid)});
        QByteArray messages;
        const QDeadlineTimer deadline(StraceAttachLimitMs);
        while (!messages.contains("attached") && !deadline.hasExpired() &&
               process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
            messages += process_.readAllStandardError();
        }
        if (!messages.contains("attached")) {
            error = QStringLiteral("strace did not attach to %1: %2")
                        .arg(pid)
                        .arg(QString::fromLocal8Bit(messages));
            return false;
        }
        return true;
    }
    // The calls counted, or nothing.
    std::optional<double> Finish() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGINT);
        process_.waitForFinished(StartLimitMs);
        QFile file(output_.filePath("count"));
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        // The last line: "100.00 seconds usecs/call calls [errors] total".
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        const QList<QByteArray> fields = lines.last().simplified().split(' ');
        if (fields.size() < 4 || fields.last() != "total") {
            return std::nullopt;
        }
        return fields[3].toDouble();
    }

  private:
    QTemporaryDir output_;
    QProcess process_;
};

struct Sample {
    EchoLoad::Figures load;
    double cpuPerReplyUs = 0;
};

Sample Measure(EchoLoad& load, qint64 pid, std::chrono::milliseconds length) {
    const double before = ProcessCpuSeconds(pid);
    Sample sample;
    sample.load = load.Round(length);
    const double used = ProcessCpuSeconds(pid) - before;
    sample.cpuPerReplyUs =
        sample.load.replies > 0 ? used * 1e6 / static_cast<double>(sample.load.replies) : 0;
    return sample;
}

std::optional<double> SyscallsPerReply(EchoLoad& load, qint64 pid,
                                       std::chrono::milliseconds length) {
    SyscallCount count;
    QString error;
    if (!count.Attach(pid, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return std::nullopt;
    }
    const EchoLoad::Figures figures = load.Round(length);
    const std::optional<double> calls = count.Finish();
    if (!calls || figures.replies == 0) {
        return std::nullopt;
    }
    return *calls / static_cast<double>(figures.replies);
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// "median (lowest-highest)".
QString Spread(const std::vector<double>& values, int decimals) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("%1 (%2-%3)")
        .arg(Median(values), 0, 'f', decimals)
        .arg(*low, 0, 'f', decimals)
        .arg(*high, 0, 'f', decimals);
}

struct Row {
    int cpus = 0;
    int generatorCpus = 0;
    int generatorThreads = 0;
    std::vector<Sample> demo;
    std::vector<Sample> baseline;
    std::optional<double> demoSyscalls;
    std::optional<double> baselineSyscalls;
    int failures = 0;
};

template <typename Figure>
std::vector<double> Each(const std::vector<Sample>& samples, Figure figure) {
    std::vector<double> values;
    for (const Sample& sample : samples) {
        values.push_back(figure(sample));
    }
    return values;
}

template <typename Figure>
std::vector<double> Ratios(const Row& row, Figure figure) {
    std::vector<double> values;
    for (std::size_t i = 0; i < row.demo.size(); ++i) {
        const double baseline = figure(row.baseline[i]);
        values.push_back(baseline > 0 ? figure(row.demo[i]) / baseline : 0);
    }
    return values;
}

void PrintRow(const Row& row) {
    const int n = row.cpus;
    auto calls = [](const Sample& s) { return s.load.callsPerSecond; };
    auto cpu = [](const Sample& s) { return s.cpuPerReplyUs; };
    auto p99 = [](const Sample& s) { return s.load.p99Ms; };
    auto busy = [](const Sample& s) { return 100 * s.load.busy; };
    std::printf(
        "| demo server on %d CPU(s): echo calls/s %.0f | epoll echo server %.0f | %s |"
        " >= 0.9 |\n",
        n, Median(Each(row.demo, calls)), Median(Each(row.baseline, calls)),
        qPrintable(Spread(Ratios(row, calls), 2)));
    std::printf(
        "| demo server on %d CPU(s): CPU per reply %.2f us | epoll echo server %.2f us |"
        " %s | <= 1.2 |\n",
        n, Median(Each(row.demo, cpu)), Median(Each(row.baseline, cpu)),
        qPrintable(Spread(Ratios(row, cpu), 2)));
    std::printf(
        "| demo server on %d CPU(s): p99 %.3f ms | epoll echo server %.3f ms | %s |"
        " <= 1.5 |\n",
        n, Median(Each(row.demo, p99)), Median(Each(row.baseline, p99)),
        qPrintable(Spread(Ratios(row, p99), 2)));
    if (row.demoSyscalls && row.baselineSyscalls) {
        std::printf(
            "| demo server on %d CPU(s): system calls per reply %.2f | epoll echo server"
            " %.2f | %.2f | (no goal) |\n",
            n, *row.demoSyscalls, *row.baselineSyscalls, *row.demoSyscalls / *row.baselineSyscalls);
    }
    std::printf(
        "| generator, %d thread(s) on %d CPU(s), busy %% of its threads: %s | with the epoll"
        " echo server %s | - | < 90, or it may be the limit |\n",
        row.generatorThreads, row.generatorCpus, qPrintable(Spread(Each(row.demo, busy), 0)),
        qPrintable(Spread(Each(row.baseline, busy), 0)));
}

EchoLoad::Plan DemoPlan(int port) {
    EchoLoad::Plan plan;
    plan.port = port;
    plan.prepare = {
        {BuildConnectCommand(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")),
         [](QByteArrayView data) { return data == "accept"; }},
        {WireTestClient::CallMessage(ServerProcedure::AvCode,
                                     {Encipher(QStringLiteral("DEMO1;DEMOVER1!"))}),
         [](QByteArrayView data) { return !data.startsWith("0") && !data.startsWith("!"); }},
        {WireTestClient::CallMessage(ServerProcedure::CreateContext, {Encipher(ExampleContext)}),
         [](QByteArrayView data) { return data == "1"; }},
    };
    plan.call = WireTestClient::CallMessage(ServerProcedure::ExampleEchoString,
                                            {QString::fromLatin1(Phrase)});
    plan.reply = QByteArray(2, '\0') + Phrase + EndOfMessage;
    return plan;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    auto value = [&arguments](const char* name, const QString& fallback) {
        const qsizetype at = arguments.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < arguments.size() ? arguments[at + 1] : fallback;
    };
    const int seconds = qBound(1, value("--seconds", "2").toInt(), 60);
    const int rounds = qBound(1, value("--rounds", "5").toInt(), 50);
    const bool strace = arguments.contains(QStringLiteral("--strace"));
    const int generatorThreads = qBound(0, value("--generator-threads", "0").toInt(), 64);
    const QString baseline = value("--baseline", QStringLiteral(BENCH_EPOLL_ECHO_SERVER_PATH));
    const std::vector<int> allowed = AllowedCpus();
    AnsiCodePage::Active();
    const std::chrono::milliseconds length(seconds * 1000);

    std::vector<Row> rows;
    for (const QString& count : value("--server-cpus", "1,2,4,8").split(',')) {
        const int cpus = count.toInt();
        if (cpus < 1 || cpus >= static_cast<int>(allowed.size())) {
            std::printf(
                "(no row for %d server CPU(s): this process may use %zu CPU(s), and the"
                " generator needs one of its own)\n",
                cpus, allowed.size());
            continue;
        }
        Row& row = rows.emplace_back();
        row.cpus = cpus;
        row.generatorCpus = static_cast<int>(allowed.size()) - cpus;
        const cpu_set_t serverCpus = CpuSet(allowed.begin(), allowed.begin() + cpus);
        const cpu_set_t generatorCpus = CpuSet(allowed.begin() + cpus, allowed.end());
        // The servers are started from the whole mask, then put on theirs.
        const cpu_set_t all = CpuSet(allowed.begin(), allowed.end());
        ::sched_setaffinity(0, sizeof all, &all);

        DemoServerProcess demo;
        DemoServerProcess::Options options;
        options.executable = value("--server", QString());
        options.extraArguments = {QStringLiteral("--threads"), QString::number(cpus)};
        BaselineProcess epoll;
        QString error;
        if (!demo.Start(options)) {
            std::fprintf(stderr, "%s\n", qPrintable(demo.Error()));
            return 1;
        }
        if (!epoll.Start(baseline, cpus, error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        PinProcess(demo.ProcessId(), serverCpus);
        PinProcess(epoll.ProcessId(), serverCpus);
        ::sched_setaffinity(0, sizeof generatorCpus, &generatorCpus);

        const int threads =
            generatorThreads > 0 ? generatorThreads : std::min(row.generatorCpus, 2 * cpus);
        row.generatorThreads = threads;
        EchoLoad demoLoad(DemoPlan(demo.Port()), threads);
        EchoLoad epollLoad(DemoPlan(epoll.Port()), threads);
        if (!demoLoad.Prepare(PrepareLimit, error)) {
            std::fprintf(stderr, "demo server: %s\n", qPrintable(error));
            return 1;
        }
        if (!epollLoad.Prepare(PrepareLimit, error)) {
            std::fprintf(stderr, "epoll echo server: %s\n", qPrintable(error));
            return 1;
        }
        // A first round each, not counted: caches, connections and the
        // servers' threads settle.
        demoLoad.Round(length / 4);
        epollLoad.Round(length / 4);
        for (int round = 0; round < rounds; ++round) {
            // Taking turns in both orders.
            if (round % 2 == 0) {
                row.demo.push_back(Measure(demoLoad, demo.ProcessId(), length));
                row.baseline.push_back(Measure(epollLoad, epoll.ProcessId(), length));
            } else {
                row.baseline.push_back(Measure(epollLoad, epoll.ProcessId(), length));
                row.demo.push_back(Measure(demoLoad, demo.ProcessId(), length));
            }
            row.failures += row.demo.back().load.failures + row.baseline.back().load.failures;
        }
        if (strace) {
            row.demoSyscalls = SyscallsPerReply(demoLoad, demo.ProcessId(), length);
            row.baselineSyscalls = SyscallsPerReply(epollLoad, epoll.ProcessId(), length);
        }
    }

    std::printf("%d connections, %d rounds of %d s each against each server\n", 200, rounds,
                seconds);
    std::printf(
        "| figure | baseline | ratio: median (lowest-highest) | goal |\n|---|---|---|---|\n");
    int failures = 0;
    for (const Row& row : rows) {
        PrintRow(row);
        failures += row.failures;
    }
    std::printf("failures: %d\n", failures);
    return failures == 0 ? 0 : 1;
}
