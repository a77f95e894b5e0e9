// The demo server and the demo token service under the attacks of slow,
// silent, greedy and guessing clients, each with bounded counts and times,
// and a table of what held: attack, tried, survived, lost, and a note with
// the figure behind it. The attackers run on a quarter of the CPUs, the
// servers on the rest. Not a test: scripts/soak.sh runs it. --server PATH and
// --sts PATH run other builds of the two (to compare), otherwise the ones of
// this build; --only silent,trickle,greedy,descriptors,phrases,lockout,timing,
// flood,cvc,starts,races,replay,reopen,tlsidle,ststerm runs some of the attacks.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DemoServerProcess.h"
#include "WinsockSession.h"
#include "WireTestClient.h"
#include "bench/support/Affinity.h"
#include "bench/support/LoopbackClient.h"
#include "linkor/base/AnsiCodePage.h"
#include "linkor/server/sts/SamlAssertion.h"
#include "linkor/token/TokenRequestBody.h"
#include "linkor/util/ZQRHash.h"
#include "linkor/wire/MessageEncoding.h"
#include "linkor/wire/ServerProcedures.h"
#include "tests/support/ServerProcess.h"
#include "tests/token/TestPki.h"

namespace {

using Clock = std::chrono::steady_clock;
// Milliseconds, handed to every LoopbackClient made here, so a server that stops answering costs a
// probe a bounded wait and not the whole run.
constexpr int ReceiveLimitMs = 5000;

QString serverPath;
QString stsPath = QStringLiteral(QVN_SAMPLE_STS_PATH);
// The attacking clients stand for other machines: they run on CPUs of their
// own, the server on the rest, so what they cost the server is only what it
// spends answering them.
cpu_set_t serverCpus;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

QByteArray Handshake() {
    return BuildConnectCommand(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
}
// Both codes are joined by a semicolon first and enciphered as one text, so the pair travels as a
// single parameter.
QByteArray CodePair(const QString& access, const QString& verify) {
    return WireTestClient::CallMessage(ServerProcedure::AvCode,
                                       {Encipher(access + QLatin1Char(';') + verify)});
}
// The prefix goes in front of the enciphered phrase and is not enciphered itself.
QByteArray PhraseSetup(const QString& phrase) {
    return WireTestClient::CallMessage(ServerProcedure::SignonSetup,
                                       {VisitorPhrasePrefix + Encipher(phrase), "1"});
}

// A good client: connects, hands shake and signs on as the demo user.
bool GoodSignOn(int port, const char* from) {
    LoopbackClient client(port, from, ReceiveLimitMs);
    return client.Exchange(Handshake()) == QByteArray("accept") &&
           client.Exchange(CodePair("DEMO1", "DEMOVER1!")).value_or("0").startsWith("101");
}

// What counts as survived is up to each attack: a good sign-on that was served, a guess that was
// refused, or two answers that match. The lost column is not kept here but worked out as tried
// minus survived when the table is printed.
struct Row {
    std::string attack;
    int tried = 0;
    int survived = 0;
    std::string note;
};
// Filled through Report in the order the attacks run and printed by main at the end. Only the main
// thread touches it, so it has no lock; the threads of HashingFlood must not report.
std::vector<Row> rows;

void Report(Row row) {
    std::fprintf(stderr, "  done: %s\n", row.attack.c_str());
    rows.push_back(std::move(row));
}

// The format must hold exactly one conversion, for a double, so counts are passed as doubles and
// printed with %.0f. Text beyond 127 characters is cut off.
std::string Format(const char* format, double value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A server of the build under test, fresh database; `seedFile` replaces the seed.
std::unique_ptr<DemoServerProcess> StartServer(DemoServerProcess::Seed seed, int fileLimit = 0,
                                               const QString& seedFile = QString()) {
    auto server = std::make_unique<DemoServerProcess>();
    DemoServerProcess::Options options;
    options.seed = seed;
    options.seedFile = seedFile;
    options.executable = serverPath;
    options.openFileLimit = fileLimit;
    // A server that does not start ends the whole run with status 1, and the rows gathered so far
    // are not printed, because the table comes only at the end of main.
    if (!server->Start(options)) {
        std::fprintf(stderr, "soak: %s\n", qPrintable(server->Error()));
        std::exit(1);
    }
    // A child process inherits the CPU mask of its parent, which main has narrowed to the client
    // CPUs. The server therefore has to be moved to its own CPUs once it runs.
    PinProcess(server->ProcessId(), serverCpus);
    return server;
}

// `field` must include the colon. For "VmRSS:" a line such as "VmRSS:    5120 kB" is cut behind
// the colon, trimmed to "5120 kB" and split at the space, which gives 5120. A process that is gone
// or a field that is absent gives 0.
qint64 ProcStatusKiB(qint64 pid, const char* field) {
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(static_cast<qsizetype>(std::strlen(field)))
                .trimmed()
                .split(' ')[0]
                .toLongLong();
        }
    }
    return 0;
}

qint64 CpuTicks(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray stat = file.readAll();
    // The process name stands in parentheses and may itself hold spaces or parentheses, so
    // counting starts behind the last one. From there index 0 is the state, the third field of the
    // line, which puts user time (field 14) at 11 and system time (field 15) at 12.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : 0;
}

std::string Address(int a, int b) {
    return "127.0." + std::to_string(a) + "." + std::to_string(b);
}

// Connections that send nothing (or only a handshake and then a byte now
// and then), from `addresses` addresses; good clients probe from another.
void SilentOrTrickling(const char* name, int count, int addresses, bool trickle, int probeFromMs) {
    const auto server = StartServer(DemoServerProcess::Seed::Authenticating);
    // One small call, used only when trickling: its bytes are dealt out one at a time, so the
    // server holds an unfinished message for each connection.
    const QByteArray request = WireTestClient::CallMessage(ServerProcedure::ImHere, {});
    std::vector<std::unique_ptr<LoopbackClient>> flood;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        const std::string from = Address(10 + i % addresses / 250, 1 + i % addresses % 250);
        flood.push_back(
            std::make_unique<LoopbackClient>(server->Port(), from.c_str(), ReceiveLimitMs));
        if (trickle) {
            flood.back()->Send(Handshake());
        }
    }
    qsizetype trickled = 0;
    Row row{name, 0, 0, {}};
    double firstGood = -1;
    constexpr int Probes = 10;
    while (row.tried < Probes) {
        if (trickle) {
            // One byte is due at the start and one more for each full second: after 2.4 s three
            // are due. A probe that took several seconds is made up for in the next round, and
            // once the request is complete nothing more is sent.
            const qsizetype due = static_cast<qsizetype>(MsSince(start) / 1000) + 1;
            for (; trickled < due && trickled < request.size(); ++trickled) {
                for (const auto& client : flood) {
                    client->SendSome(request.constData() + trickled, 1);
                }
            }
        }
        // Until the probes begin, the loop turns every 100 ms just to keep the trickle going. A
        // start of 0 probes at once, while a later one gives the server that long to deal with the
        // idle connections first.
        if (MsSince(start) < probeFromMs) {
            Pause(100);
            continue;
        }
        ++row.tried;
        if (GoodSignOn(server->Port(), "127.0.0.2")) {
            ++row.survived;
            // Only the first success is kept, in seconds since the attack began, and that includes
            // the time taken to open the flood. It stays at -1 when no probe was served, and the
            // note then leaves it out.
            if (firstGood < 0) {
                firstGood = MsSince(start) / 1000;
            }
        }
        Pause(500);
    }
    row.note = "probes from " + Format("%.0f", probeFromMs / 1000.0) + " s into the attack" +
               (firstGood >= 0 ? Format("; first served at %.1f s", firstGood) : "");
    Report(row);
}

void GreedyReaders() {
    constexpr int Clients = 200;
    constexpr int RequestsEach = 8000;
    const auto server = StartServer(DemoServerProcess::Seed::Authenticating);
    const qint64 pid = server->ProcessId();
    // Taken before any client connects, so the growth in the note covers the connections
    // themselves as well as the replies waiting for them.
    const qint64 before = ProcStatusKiB(pid, "VmRSS:");
    qint64 most = before;
    QByteArray bytes = Handshake();
    const QByteArray intro = WireTestClient::CallMessage(ServerProcedure::IntroMsg, {});
    for (int i = 0; i < RequestsEach; ++i) {
        bytes += intro;
    }
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    // How far each client has got in the shared `bytes`. SendSome may take only part of what is
    // left, so each client goes on from its own offset in the next round.
    std::vector<qsizetype> sent(Clients, 0);
    for (int i = 0; i < Clients; ++i) {
        const std::string from = Address(20, 1 + i % 50);
        clients.push_back(
            std::make_unique<LoopbackClient>(server->Port(), from.c_str(), ReceiveLimitMs, 4096));
    }
    const Clock::time_point start = Clock::now();
    Clock::time_point lastProgress = start;
    // Ends once no client could send a byte for 5 s, which is also what happens when everything
    // has been sent, and after 60 s in any case.
    while (MsSince(lastProgress) < 5000 && MsSince(start) < 60000) {
        bool progress = false;
        for (int i = 0; i < Clients; ++i) {
            const qsizetype left = bytes.size() - sent[static_cast<std::size_t>(i)];
            if (left > 0) {
                const qsizetype n = clients[static_cast<std::size_t>(i)]->SendSome(
                    bytes.constData() + sent[static_cast<std::size_t>(i)], left);
                sent[static_cast<std::size_t>(i)] += n;
                progress = progress || n > 0;
            }
        }
        if (progress) {
            lastProgress = Clock::now();
        } else {
            Pause(10);
        }
        // Sampled once a round, so the peak is the highest value seen between rounds and a shorter
        // spike can be missed.
        most = std::max(most, ProcStatusKiB(pid, "VmRSS:"));
    }
    Row row{"200 clients that send and never read", 0, 0, {}};
    // The greedy clients are still connected here, with their replies unread, so these sign-ons
    // show whether the server serves others beside them.
    for (int i = 0; i < 5; ++i) {
        ++row.tried;
        row.survived += GoodSignOn(server->Port(), "127.0.0.3") ? 1 : 0;
    }
    row.note = Format("server memory +%.0f MiB at its peak", (most - before) / 1024.0);
    Report(row);
}

void DescriptorExhaustion() {
    constexpr int FileLimit = 256;
    const auto server = StartServer(DemoServerProcess::Seed::Authenticating, FileLimit);
    std::vector<std::unique_ptr<LoopbackClient>> flood;
    // Twice as many connections as the server may have open files, so it must run out of
    // descriptors while more clients are still waiting to be accepted.
    for (int i = 0; i < 2 * FileLimit; ++i) {
        const std::string from = Address(30, 1 + i % 16);
        flood.push_back(
            std::make_unique<LoopbackClient>(server->Port(), from.c_str(), ReceiveLimitMs));
    }
    Pause(500);
    const qint64 ticks = CpuTicks(server->ProcessId());
    Pause(2000);
    // Linux counts 100 ticks a second, so ticks over 2 s divided by 2 are percent of one CPU: 30
    // ticks make 15 %, which survives, and 40 make 20 %, which does not. A server that retries a
    // failing accept without a pause would come near 100 %.
    const double cpu = static_cast<double>(CpuTicks(server->ProcessId()) - ticks) / 2.0;
    Report({"accept at the descriptor limit (2 s)", 1, cpu < 20 ? 1 : 0,
            Format("server CPU %.0f %% while out of descriptors", cpu)});
    // Closes the whole flood, which frees the server's descriptors; the sign-ons below then show
    // whether it recovers without a restart.
    flood.clear();
    Row row{"good clients once descriptors are free", 0, 0, {}};
    for (int i = 0; i < 5; ++i) {
        ++row.tried;
        row.survived += GoodSignOn(server->Port(), "127.0.0.2") ? 1 : 0;
    }
    Report(row);
}

void PhraseGuessing() {
    const auto server = StartServer(DemoServerProcess::Seed::Remote);
    const QString wrong = QStringLiteral("ROME OVER OWLS^ZQRHDL000-000000_0");
    const QString right = QStringLiteral("ROME OVER OWLS^ZQRHDL263-905172_0");
    {
        LoopbackClient client(server->Port(), "127.0.4.1", ReceiveLimitMs);
        client.Exchange(Handshake());
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < 50; ++i) {
            client.Exchange(PhraseSetup(wrong));
        }
        const double seconds = MsSince(start) / 1000;
        const QList<QByteArray> lines =
            client.Exchange(PhraseSetup(right)).value_or("").split('\r');
        // The sixth line of the reply is "1" when the visitor was signed on. Here the attacker's
        // success is the loss: the row survives when even the right phrase no longer works after
        // 50 wrong ones on the same connection.
        const bool signedOn = lines.size() > 5 && lines[5].trimmed() == "1";
        Report({"50 wrong visitor phrases, then the right one", 1, signedOn ? 0 : 1,
                Format("the 50 answered in %.1f s", seconds)});
    }
    Row row{"5 wrong phrases then the right one, per connection", 0, 0, {}};
    // Ten new connections from one address, each with its own five wrong phrases. That address
    // differs from the one above, so what the server may hold against the first does not colour
    // this row.
    for (int i = 0; i < 10; ++i) {
        LoopbackClient client(server->Port(), "127.0.4.2", ReceiveLimitMs);
        client.Exchange(Handshake());
        for (int j = 0; j < 5; ++j) {
            client.Exchange(PhraseSetup(wrong));
        }
        const QList<QByteArray> lines =
            client.Exchange(PhraseSetup(right)).value_or("").split('\r');
        ++row.tried;
        row.survived += lines.size() > 5 && lines[5].trimmed() == "1" ? 0 : 1;
    }
    Report(row);
}

void LockOutAnswers() {
    const auto server = StartServer(DemoServerProcess::Seed::Authenticating);
    Row row{"known vs unknown code, answers through lock-out", 0, 0, {}};
    for (int connection = 0; connection < 3; ++connection) {
        // Both connections come from the same address, so anything the server counts by address
        // weighs on both. The failures of LOCK1 add up over the three connections, nine in all,
        // which carries the comparison through the lock-out.
        LoopbackClient known(server->Port(), "127.0.5.1", ReceiveLimitMs);
        LoopbackClient unknown(server->Port(), "127.0.5.1", ReceiveLimitMs);
        known.Exchange(Handshake());
        unknown.Exchange(Handshake());
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto a = known.Exchange(CodePair("LOCK1", "WRONGVER1!"));
            const auto b = unknown.Exchange(CodePair("NOSUCHCODE1", "WRONGVER1!"));
            ++row.tried;
            // Two missing answers would compare equal as well, so the first must exist before the
            // match counts.
            row.survived += a && a == b ? 1 : 0;
        }
    }
    row.note = "an attempt survives when both answers are the same";
    Report(row);
}

// A copy of a seed with settings changed.
QString AdjustedSeed(const QTemporaryDir& directory, DemoServerProcess::Seed seed,
                     const QJsonObject& settings) {
    QFile original(DemoServerProcess::SeedPath(seed));
    original.open(QIODevice::ReadOnly);
    QJsonObject root = QJsonDocument::fromJson(original.readAll()).object();
    // Merged key by key, so settings not named keep the seed's value and only the given ones are
    // replaced or added.
    QJsonObject merged = root.value(QLatin1String("settings")).toObject();
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        merged.insert(it.key(), it.value());
    }
    root.insert(QLatin1String("settings"), merged);
    // The file lives in the caller's directory, which must outlast the server's start. It is
    // closed on return, so its content is written out before a server reads it.
    const QString path = directory.filePath(QStringLiteral("seed.json"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(root).toJson());
    return path;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper of the
// two middle values: 1, 2, 3, 4 gives 3. No values give 0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void LockOutTiming() {
    QTemporaryDir directory;
    // The limits are raised far beyond the 60 wrong pairs per code and 120 per address sent here.
    // With the usual ones a lock-out could set in midway, and its answers would be timed instead
    // of the code check.
    const QString seed =
        AdjustedSeed(directory, DemoServerProcess::Seed::Authenticating,
                     {{"lockout_failures", 100000}, {"address_lockout_failures", 100000}});
    const auto server = StartServer(DemoServerProcess::Seed::Authenticating, 0, seed);
    std::vector<double> known;
    std::vector<double> unknown;
    std::vector<double> differences;
    for (int connection = 0; connection < 20; ++connection) {
        LoopbackClient a(server->Port(), "127.0.5.2", ReceiveLimitMs);
        LoopbackClient b(server->Port(), "127.0.5.2", ReceiveLimitMs);
        a.Exchange(Handshake());
        b.Exchange(Handshake());
        for (int attempt = 0; attempt < 3; ++attempt) {
            // The handshakes are already done, so only the one exchange with the wrong pair is
            // timed.
            Clock::time_point start = Clock::now();
            a.Exchange(CodePair("DEMO1", "WRONGVER1!"));
            known.push_back(MsSince(start));
            start = Clock::now();
            b.Exchange(CodePair("NOSUCHCODE1", "WRONGVER1!"));
            unknown.push_back(MsSince(start));
            differences.push_back(known.back() - unknown.back());
        }
    }
    // The median of paired differences: each pair ran back to back, so the
    // machine's load weighs on both alike.
    const double difference = Median(differences);
    Report(
        {"known vs unknown code, time of a wrong pair", 1, std::abs(difference) < 1.0 ? 1 : 0,
         Format("median known %.1f ms", Median(known)) +
             Format(", unknown %.1f ms", Median(unknown)) +
             Format("; paired difference %+.2f ms (60 pairs; survives under 1 ms)", difference)});
}

void HashingFlood() {
    const auto server = StartServer(DemoServerProcess::Seed::Authenticating);
    std::vector<double> quiet;
    for (int i = 0; i < 3; ++i) {
        const Clock::time_point start = Clock::now();
        GoodSignOn(server->Port(), "127.0.6.2");
        quiet.push_back(MsSince(start));
    }
    std::atomic<bool> stop{false};
    std::atomic<int> guesses{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < 64; ++i) {
        flood.emplace_back([&stop, &guesses, port = server->Port(), i] {
            int n = 0;
            while (!stop) {
                const std::string from = Address(6, 10 + i);
                LoopbackClient client(port, from.c_str(), ReceiveLimitMs);
                if (client.Exchange(Handshake()) != QByteArray("accept")) {
                    Pause(10);
                    continue;
                }
                for (int attempt = 0; attempt < 3 && !stop; ++attempt) {
                    client.Exchange(
                        CodePair(QStringLiteral("FLOOD%1X%2").arg(i).arg(n++), "WRONGVER1!"));
                    ++guesses;
                }
            }
        });
    }
    Pause(1000);
    Row row{"64 addresses guessing codes, good sign-ons beside", 0, 0, {}};
    std::vector<double> loaded;
    std::vector<double> handshakes;
    for (int i = 0; i < 10; ++i) {
        const Clock::time_point start = Clock::now();
        LoopbackClient client(server->Port(), "127.0.6.2", ReceiveLimitMs);
        const bool accepted = client.Exchange(Handshake()) == QByteArray("accept");
        handshakes.push_back(MsSince(start));
        const bool ok =
            accepted &&
            client.Exchange(CodePair("DEMO1", "DEMOVER1!")).value_or("0").startsWith("101");
        loaded.push_back(MsSince(start));
        ++row.tried;
        row.survived += ok && loaded.back() < 3 * Median(quiet) ? 1 : 0;
    }
    stop = true;
    for (std::thread& thread : flood) {
        thread.join();
    }
    row.note = Format("good sign-on median %.0f ms", Median(loaded)) +
               Format(" (its handshake %.0f ms)", Median(handshakes)) +
               Format(" (quiet %.0f ms; survives under 3x that)", Median(quiet)) +
               Format("; %.0f guesses answered", guesses.load());
    Report(row);
}

QString Cvc(const QString& oldCode, const QString& newCode) {
    return Encipher(oldCode) + "^" + Encipher(newCode) + "^" + Encipher(newCode);
}

void ConcurrentVerifyChange() {
    const auto server = StartServer(DemoServerProcess::Seed::Authenticating);
    Row row{"two verify-code changes at once", 0, 0, "a round survives when one is refused"};
    QString current = QStringLiteral("CHANGEV1!");
    for (int round = 0; round < 10; ++round) {
        LoopbackClient a(server->Port(), "127.0.7.1", ReceiveLimitMs);
        LoopbackClient b(server->Port(), "127.0.7.1", ReceiveLimitMs);
        for (LoopbackClient* client : {&a, &b}) {
            client->Exchange(Handshake());
            client->Exchange(CodePair("CHANGE1", current));
        }
        const QString codes[2] = {QStringLiteral("SOAKA%1X!").arg(round),
                                  QStringLiteral("SOAKB%1X!").arg(round)};
        // Both requests are sent before either answer is read, so the server has the two changes
        // in hand together. Reading the first answer in between would turn them into one change
        // after the other.
        a.Send(WireTestClient::CallMessage(ServerProcedure::ChangeVerifyCode,
                                           {Cvc(current, codes[0])}));
        b.Send(WireTestClient::CallMessage(ServerProcedure::ChangeVerifyCode,
                                           {Cvc(current, codes[1])}));
        const bool first = a.Read().value_or("").startsWith("0");
        const bool second = b.Read().value_or("").startsWith("0");
        ++row.tried;
        // Both start from the same old code, so just one may win. Two successes mean a change was
        // made on an outdated code, and two refusals mean none got through; either way the round
        // is lost.
        row.survived += first != second ? 1 : 0;
        // Whatever happened, go on with the code that now works.
        for (const QString& code : codes) {
            LoopbackClient probe(server->Port(), "127.0.7.2", ReceiveLimitMs);
            probe.Exchange(Handshake());
            // A reply starting with 106 is taken as the sign that the code works for this user. If
            // neither new code gets it, `current` stays and the next round starts from the old
            // one.
            if (probe.Exchange(CodePair("CHANGE1", code)).value_or("").startsWith("106")) {
                current = code;
                break;
            }
        }
    }
    Report(row);
}

// Starts the server on a fresh database and ends it `ms` into the start;
// survives when the next start with the seed serves the demo user.
bool InterruptedStart(int ms, int signal, const QString& firstSeed = QString()) {
    // Declared first and so removed last, after both servers that use the database in it are gone.
    QTemporaryDir directory;
    const QString database = directory.filePath("qvn-sample-server.db");
    QProcess process;
    process.start(
        serverPath.isEmpty() ? DemoServerProcess::ExecutablePath() : serverPath,
        {"--listen", "127.0.0.1:0", "--db", database, "--seed",
         firstSeed.isEmpty() ? DemoServerProcess::SeedPath(DemoServerProcess::Seed::Authenticating)
                             : firstSeed});
    process.waitForStarted(30000);
    // The wait doubles as the delay: it runs out after `ms` while the process lives, and only then
    // is the signal sent. A process that ended sooner is not signalled. With signal 0 nothing is
    // sent and the process is left to end by itself.
    if (signal != 0 && !process.waitForFinished(ms)) {
        ::kill(static_cast<pid_t>(process.processId()), signal);
    }
    // The first process must be gone before the second start opens the same database.
    process.waitForFinished(30000);
    DemoServerProcess server;
    DemoServerProcess::Options options;
    options.databaseDirectory = directory.path();
    options.executable = serverPath;
    return server.Start(options) && GoodSignOn(server.Port(), "127.0.8.1");
}

void InterruptedStarts() {
    Row killed{"SIGKILL 0-240 ms into the first start", 0, 0, "25 points, 10 ms apart"};
    for (int ms = 0; ms < 250; ms += 10) {
        ++killed.tried;
        killed.survived += InterruptedStart(ms, SIGKILL) ? 1 : 0;
    }
    Report(killed);
    Row terminated{"SIGTERM 0-200 ms into the first start", 0, 0, "5 points, 50 ms apart"};
    for (int ms = 0; ms <= 200; ms += 50) {
        ++terminated.tried;
        terminated.survived += InterruptedStart(ms, SIGTERM) ? 1 : 0;
    }
    Report(terminated);
    QTemporaryDir directory;
    const QString broken = directory.filePath("broken.json");
    QFile good(DemoServerProcess::SeedPath(DemoServerProcess::Seed::Authenticating));
    good.open(QIODevice::ReadOnly);
    QFile file(broken);
    file.open(QIODevice::WriteOnly);
    // The first 200 bytes of the good seed, which break off in the middle of the JSON. The close
    // below writes them out before the server is started on them.
    file.write(good.readAll().left(200));
    file.close();
    Report({"seed with a JSON error, then the right seed", 1,
            InterruptedStart(0, 0, broken) ? 1 : 0, ""});
}

// 48 clients sign on at the same moment, just after the server starts:
// the first uses of what the process makes lazily, on many threads at once.
// Telling with a server built with the sanitizers (--server PATH).
void FirstConcurrentSignOns() {
    constexpr int Starts = 20;
    constexpr int Clients = 48;
    Row row{"48 sign-ons at once just after a start", 0, 0, {}};
    int signedOn = 0;
    for (int start = 0; start < Starts; ++start) {
        const auto server = StartServer(DemoServerProcess::Seed::Authenticating);
        std::atomic<int> good{0};
        std::barrier ready(Clients);
        std::vector<std::thread> clients;
        for (int i = 0; i < Clients; ++i) {
            clients.emplace_back([&good, &ready, port = server->Port(), i] {
                const std::string from = Address(14, 1 + i);
                ready.arrive_and_wait();
                good += GoodSignOn(port, from.c_str()) ? 1 : 0;
            });
        }
        for (std::thread& client : clients) {
            client.join();
        }
        signedOn += good;
        ++row.tried;
        row.survived += good == Clients && server->Running() ? 1 : 0;
    }
    row.note = Format("%.0f of ", signedOn) + Format("%.0f sign-ons served", Starts * Clients) +
               "; a start survives when all 48 are and the server still runs";
    Report(row);
}

// "KMV ESSO VALIDATE" on a new connection.
QStringList ValidateToken(int port, const QString& token) {
    return WinsockSession(QStringLiteral("127.0.0.1"), port).ValidateToken(token).lines;
}

// A federated token presented once, then again after the server ends (by
// SIGTERM or SIGKILL) and starts on the same database, and at a second
// server on that database.
void TokenReplay() {
    const QByteArray key(48, 'k');
    const FederatedIdentity someone{QStringLiteral("someone@auth.qvn.sample"),
                                    QStringLiteral("SOMEONE"), QStringLiteral("S-1-5-21-9-9-9")};
    const QString usedAlready = QStringLiteral("This token has been used already.");
    QTemporaryDir directory;
    QFile keyFile(directory.filePath(QStringLiteral("sts.key")));
    keyFile.open(QIODevice::WriteOnly);
    keyFile.write(key);
    keyFile.close();
    DemoServerProcess::Options options;
    options.executable = serverPath;
    options.databaseDirectory = directory.path();
    options.extraArguments = {QStringLiteral("--token-service-key"), keyFile.fileName()};
    DemoServerProcess server;
    if (!server.Start(options)) {
        std::fprintf(stderr, "soak: %s\n", qPrintable(server.Error()));
        std::exit(1);
    }
    const auto issue = [&key, &someone] {
        return SamlAssertion::IssueTokenResponse(someone, QStringLiteral("https://soak/STS"), key,
                                                 QDateTime::currentSecsSinceEpoch(), 300);
    };
    constexpr int Rounds = 3;
    const std::vector<std::pair<std::string, std::function<int()>>> ways = {
        {"after SIGTERM and a restart",
         [&server] {
             server.Restart();
             return server.Port();
         }},
        {"after SIGKILL and a restart",
         [&server] {
             server.Kill();
             server.Restart();
             return server.Port();
         }},
        {"at a second server on the same database",
         [&options] {
             static DemoServerProcess second;
             second.Stop();
             second.Start(options);
             return second.Port();
         }},
    };
    for (const auto& [way, again] : ways) {
        Row row{"a used federated token again " + way, 0, 0,
                "survives when the copy is refused as used"};
        for (int round = 0; round < Rounds; ++round) {
            const QString token = issue();
            const bool firstPassed = ValidateToken(server.Port(), token).value(3) != usedAlready;
            const int port = again();
            ++row.tried;
            row.survived += firstPassed && ValidateToken(port, token).value(3) == usedAlready;
        }
        Report(row);
    }
}

// Connections that idle and are opened again as soon as the server closes
// them, `perAddress` from each of `addresses` addresses, on a few threads;
// `handshaken`: each sends TCPConnect first.
class ReopeningFlood {
  public:
    ReopeningFlood(int port, int addresses, int perAddress, bool handshaken)
        : port_(port), handshaken_(handshaken) {
        constexpr int Threads = 4;
        std::vector<std::vector<std::string>> shares(Threads);
        for (int a = 0; a < addresses; ++a) {
            for (int k = 0; k < perAddress; ++k) {
                shares[static_cast<std::size_t>((a * perAddress + k) % Threads)].push_back(
                    Address(12, 1 + a));
            }
        }
        for (auto& share : shares) {
            threads_.emplace_back([this, share = std::move(share)] { Run(share); });
        }
    }
    ~ReopeningFlood() {
        stop_ = true;
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    ReopeningFlood(const ReopeningFlood&) = delete;
    ReopeningFlood& operator=(const ReopeningFlood&) = delete;

    int Reopened() const { return reopened_; }

  private:
    int Open(const std::string& from) const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(static_cast<uint16_t>(port_));
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
            ::close(fd);
            return -1;
        }
        if (handshaken_) {
            const QByteArray bytes = Handshake();
            ::send(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL);
        }
        return fd;
    }

    void Run(const std::vector<std::string>& from) {
        std::vector<pollfd> fds(from.size());
        for (std::size_t i = 0; i < from.size(); ++i) {
            fds[i] = {Open(from[i]), POLLIN, 0};
        }
        const Clock::time_point start = Clock::now();
        while (!stop_ && MsSince(start) < 120000) {
            ::poll(fds.data(), fds.size(), 20);
            for (std::size_t i = 0; i < fds.size() && !stop_; ++i) {
                char buffer[512];
                const bool gone =
                    fds[i].fd < 0 || ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
                                      ::recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0);
                if (gone) {
                    if (fds[i].fd >= 0) {
                        ::close(fds[i].fd);
                    }
                    fds[i].fd = Open(from[i]);
                    ++reopened_;
                }
            }
        }
        for (const pollfd& entry : fds) {
            if (entry.fd >= 0) {
                ::close(entry.fd);
            }
        }
    }

    const int port_;
    const bool handshaken_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reopened_{0};
    std::vector<std::thread> threads_;
};

void ReopenedIdleFlood(const char* name, int addresses, bool handshaken) {
    const auto server = StartServer(DemoServerProcess::Seed::Authenticating);
    constexpr int PerAddress = 64;
    ReopeningFlood flood(server->Port(), addresses, PerAddress, handshaken);
    Pause(3000);
    Row row{name, 0, 0, {}};
    std::vector<double> times;
    for (int i = 0; i < 20; ++i) {
        const Clock::time_point start = Clock::now();
        const bool ok = GoodSignOn(server->Port(), "127.0.13.1");
        times.push_back(MsSince(start));
        ++row.tried;
        row.survived += ok && times.back() < 1000 ? 1 : 0;
    }
    row.note = "fresh clients from a new address; survives when signed on within 1 s" +
               Format("; median %.0f ms", Median(times)) +
               Format("; %.0f reopened", flood.Reopened());
    Report(row);
}

// The demo token service of the build under test (or --sts), on a fresh PKI.
class StsProcess {
  public:
    explicit StsProcess(const TestPki& pki) {
        process_.start(
            stsPath,
            {"--listen", "127.0.0.1:0", "--certificate", pki.ServiceCertificate(), "--key",
             pki.ServiceKey(), "--client-ca", pki.CaFile(), "--signing-key", pki.SigningKeyFile(),
             "--identities", QStringLiteral(LINKOR_SOURCE_DIR "/server/seeds/identities.json")});
        static const QRegularExpression listening(QStringLiteral("listening on [^:\\s]+:(\\d+)"));
        port_ = AwaitListeningPort(process_, listening, QDeadlineTimer(30000));
        if (port_ == 0) {
            std::fprintf(stderr, "soak: %s did not start: %s\n", qPrintable(stsPath),
                         process_.readAllStandardError().constData());
            std::exit(1);
        }
        PinProcess(process_.processId(), serverCpus);
    }
    ~StsProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    StsProcess(const StsProcess&) = delete;
    StsProcess& operator=(const StsProcess&) = delete;

    int Port() const { return port_; }
    QProcess& Process() { return process_; }

  private:
    QProcess process_;
    int port_ = 0;
};

// One token request with the client certificate of `name`; true on "200".
bool GoodTokenRequest(const TestPki& pki, int port, const QString& name) {
    QSslSocket socket;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(pki.CaFile()));
    tls.setLocalCertificateChain(QSslCertificate::fromPath(pki.ClientCertificate(name)));
    QFile keyFile(pki.ClientKey(name));
    keyFile.open(QIODevice::ReadOnly);
    const QByteArray pem = keyFile.readAll();
    QSslKey key(pem, QSsl::Ec);
    tls.setPrivateKey(key.isNull() ? QSslKey(pem, QSsl::Rsa) : key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.setSslConfiguration(tls);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    if (!socket.waitForEncrypted(ReceiveLimitMs)) {
        return false;
    }
    const QByteArray body = CreatePost(
        TokenRequestBody(QStringLiteral("soak"), QStringLiteral("soak"), QStringLiteral("sts")));
    socket.write("POST /STS/RequestSecurityToken HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray reply;
    const Clock::time_point start = Clock::now();
    while (!reply.contains("\r\n") && MsSince(start) < ReceiveLimitMs &&
           socket.waitForReadyRead(ReceiveLimitMs)) {
        reply += socket.readAll();
    }
    return reply.startsWith("HTTP/1.1 200");
}

// Connections that never start TLS, 8 from each of 125 addresses, beside
// good token requests from another.
void TokenServiceIdleFlood() {
    const TestPki pki;
    if (!pki.Valid()) {
        std::fprintf(stderr, "soak: %s\n", qPrintable(pki.Error()));
        std::exit(1);
    }
    StsProcess sts(pki);
    std::vector<int> idle;
    for (int i = 0; i < 1000; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, Address(15, 1 + i % 125).c_str(), &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(static_cast<uint16_t>(sts.Port()));
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote);
        idle.push_back(fd);
    }
    Pause(200);
    Row row{"1,000 connections that never start TLS, token requests beside", 0, 0, {}};
    std::vector<double> times;
    for (int i = 0; i < 10; ++i) {
        const Clock::time_point start = Clock::now();
        const bool ok = GoodTokenRequest(pki, sts.Port(), QStringLiteral("jdoe"));
        times.push_back(MsSince(start));
        ++row.tried;
        row.survived += ok && times.back() < 100 ? 1 : 0;
    }
    for (const int fd : idle) {
        ::close(fd);
    }
    row.note = Format("median %.0f ms", Median(times)) +
               Format(", slowest %.0f ms; survives within 100 ms",
                      *std::max_element(times.begin(), times.end()));
    Report(row);
}

void TokenServiceSigterm() {
    const TestPki pki;
    Row row{"qvn-sample-sts on SIGTERM", 0, 0, "survives when it ends by itself with exit code 0"};
    for (int i = 0; i < 3; ++i) {
        StsProcess sts(pki);
        sts.Process().terminate();
        const bool ended = sts.Process().waitForFinished(10000);
        ++row.tried;
        row.survived += ended && sts.Process().exitStatus() == QProcess::NormalExit &&
                                sts.Process().exitCode() == 0
                            ? 1
                            : 0;
    }
    Report(row);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--server"));
    if (at > 0 && at + 1 < arguments.size()) {
        serverPath = arguments[at + 1];
    }
    const qsizetype stsAt = arguments.indexOf(QStringLiteral("--sts"));
    if (stsAt > 0 && stsAt + 1 < arguments.size()) {
        stsPath = arguments[stsAt + 1];
    }
    AnsiCodePage::Active();
    const int cpuCount = static_cast<int>(std::thread::hardware_concurrency());
    const int clientCpuCount = qMax(1, cpuCount / 4);
    serverCpus = CpuRange(0, qMax(1, cpuCount - clientCpuCount));
    if (cpuCount > 1) {
        const cpu_set_t clientCpus = CpuRange(cpuCount - clientCpuCount, cpuCount);
        ::sched_setaffinity(0, sizeof clientCpus, &clientCpus);
    }
    std::fprintf(
        stderr, "soak: server %s, token service %s\n",
        qPrintable(serverPath.isEmpty() ? DemoServerProcess::ExecutablePath() : serverPath),
        qPrintable(stsPath));

    const qsizetype only = arguments.indexOf(QStringLiteral("--only"));
    const QStringList wanted =
        only > 0 && only + 1 < arguments.size() ? arguments[only + 1].split(',') : QStringList();
    const std::vector<std::pair<QString, std::function<void()>>> attacks = {
        {"silent",
         [] {
             SilentOrTrickling("1,000 silent connections, 1 address", 1000, 1, false, 0);
             SilentOrTrickling("1,000 silent connections, 50 addresses", 1000, 50, false, 7000);
         }},
        {"trickle",
         [] {
             SilentOrTrickling("1,000 trickling requests, 50 addresses", 1000, 50, true, 13000);
         }},
        {"greedy", GreedyReaders},
        {"descriptors", DescriptorExhaustion},
        {"phrases", PhraseGuessing},
        {"lockout", LockOutAnswers},
        {"timing", LockOutTiming},
        {"flood", HashingFlood},
        {"cvc", ConcurrentVerifyChange},
        {"starts", InterruptedStarts},
        {"races", FirstConcurrentSignOns},
        {"replay", TokenReplay},
        {"reopen",
         [] {
             ReopenedIdleFlood("idle connections reopened on close, 50 addresses", 50, false);
             ReopenedIdleFlood("handshaken idle connections reopened on close, 20 addresses", 20,
                               true);
         }},
        {"tlsidle", TokenServiceIdleFlood},
        {"ststerm", TokenServiceSigterm},
    };
    for (const auto& [key, attack] : attacks) {
        if (wanted.isEmpty() || wanted.contains(key)) {
            attack();
        }
    }

    std::printf("| attack | tried | survived | lost | note |\n|---|---|---|---|---|\n");
    for (const Row& row : rows) {
        std::printf("| %s | %d | %d | %d | %s |\n", row.attack.c_str(), row.tried, row.survived,
                    row.tried - row.survived, row.note.c_str());
    }
    return 0;
}
