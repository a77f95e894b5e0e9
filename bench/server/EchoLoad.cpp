/*
 * Drives many loopback connections against an echo server and measures how fast their calls are
 * answered. The connections are dealt out over shares, and a share is worked by one thread at a
 * time, so its sockets, counters and latencies need no locks. Prepare has to come first: it
 * connects, registers the sockets with epoll and takes them through the plan's steps. Round then
 * runs one thread per share on the ready connections, joins them, and only after that adds up what
 * the shares counted.
 */
#include "EchoLoad.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A reply has to fit in here whole, since a connection's buffer is emptied only by the next Send.
constexpr std::size_t ReplyCapacity = 16 * 1024;
constexpr char EndOfMessage = '\x04';
// Calls in flight when a round ends are waited for at most this long.
constexpr auto DrainLimit = std::chrono::seconds(10);
// Longest sleep in epoll_wait, so that the loops look at the clock again even when nothing
// arrives.
constexpr int WaitSliceMs = 10;

// User plus system time of the calling thread alone, so two readings may be subtracted only if the
// same thread took both.
double ThreadCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The data of a whole reply on the demo server's wire (two one-byte-length
// segments, the data, the end byte) at the start of `bytes`; `whole` false
// when more is to come. A refusal gives "!" and its text.
bool FrameReply(QByteArrayView bytes, QByteArray& data, bool& whole) {
    whole = false;
    if (bytes.isEmpty()) {
        return true;
    }
    // The cast keeps a length above 127 from turning negative where char is signed.
    const qsizetype security = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() < 2 + security) {
        return true;
    }
    const qsizetype application = static_cast<unsigned char>(bytes[1 + security]);
    // The bytes 0, 0, '1', 4 give security 0, application 0 and start 2; the end byte is then
    // found at 3, the data is "1" and all 4 bytes are used.
    const qsizetype start = 2 + security + application;
    if (bytes.size() <= start) {
        return true;
    }
    // Searching from the data on keeps a length byte of 4 from being taken for the end byte.
    const qsizetype end = bytes.indexOf(EndOfMessage, start);
    // Without an end byte more may still come, unless the buffer is full: then the result is false
    // while `whole` stays false.
    if (end < 0) {
        return bytes.size() < static_cast<qsizetype>(ReplyCapacity);
    }
    whole = true;
    data = security > 0 ? "!" + bytes.sliced(1, security).toByteArray()
                        : bytes.sliced(start, end - start).toByteArray();
    // Bytes after the end byte give false with `whole` true: with one request in flight, nothing
    // may follow its reply.
    return end + 1 == bytes.size();
}

}  // namespace

// `step` is the index of the readying step whose reply is awaited, and `have` the number of bytes
// received since the last Send. `ready` is set when the steps are done and cleared by Fail, which
// keeps the connection out of later rounds.
struct EchoLoad::Connection {
    int fd = -1;
    std::size_t step = 0;
    bool ready = false;
    bool inFlight = false;
    std::array<char, ReplyCapacity> in{};
    std::size_t have = 0;
    Clock::time_point sent;
};

// Owns its epoll and its connections' descriptors. The counts and latencies are those of the
// latest run, while `error` keeps the first reason ever given.
struct EchoLoad::Share {
    int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    std::vector<Connection> connections;
    std::vector<float> latenciesMs;
    qint64 calls = 0;
    qint64 replies = 0;
    int failures = 0;
    double cpuSeconds = 0;
    QString error;

    ~Share() {
        for (const Connection& connection : connections) {
            ::close(connection.fd);
        }
        ::close(epoll);
    }

    // Starts a new exchange. The clock is read before sending, so the latency includes the system
    // call. A request the socket takes only in part is a failure too, as the rest is not sent
    // later.
    bool Send(Connection& connection, const QByteArray& bytes) {
        connection.have = 0;
        connection.sent = Clock::now();
        connection.inFlight = true;
        return ::send(connection.fd, bytes.constData(), static_cast<std::size_t>(bytes.size()),
                      MSG_NOSIGNAL) == bytes.size();
    }

    // Reads what is there; false when the connection failed.
    bool Receive(Connection& connection) {
        // Appends to what is there, so a reply that arrives in pieces grows until it is whole.
        const ssize_t n = ::recv(connection.fd, connection.in.data() + connection.have,
                                 connection.in.size() - connection.have, 0);
        if (n < 0 && errno == EAGAIN) {
            return true;
        }
        if (n <= 0) {
            return false;
        }
        connection.have += static_cast<std::size_t>(n);
        return true;
    }

    QByteArrayView Received(const Connection& connection) const {
        return QByteArrayView(connection.in.data(), static_cast<qsizetype>(connection.have));
    }

    // Takes the connection out of use but leaves its descriptor open for the destructor. The
    // callers' own counts of waiting or in-flight connections are not touched, so they must lower
    // these themselves.
    void Fail(Connection& connection, const QString& why) {
        ++failures;
        if (error.isEmpty()) {
            error = why;
        }
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, connection.fd, nullptr);
        connection.ready = false;
        connection.inFlight = false;
    }

    // Each connection goes through the steps at its own pace, one request at a time. `waiting`
    // counts those neither ready nor failed; the loop ends when it reaches 0 or the deadline has
    // passed.
    void Prepare(const Plan& plan, Clock::time_point deadline) {
        if (plan.prepare.empty()) {
            for (Connection& connection : connections) {
                connection.ready = true;
            }
            return;
        }
        std::size_t waiting = 0;
        for (Connection& connection : connections) {
            if (!Send(connection, plan.prepare.front().request)) {
                Fail(connection, QStringLiteral("a connection could not send its first request"));
                continue;
            }
            ++waiting;
        }
        std::array<epoll_event, 64> events;
        while (waiting > 0 && Clock::now() < deadline) {
            const int count = ::epoll_wait(epoll, events.data(), events.size(), WaitSliceMs);
            for (int i = 0; i < count; ++i) {
                // The event carries the connection's index within this share, as registered by
                // EchoLoad::Prepare.
                Connection& connection = connections[events[static_cast<std::size_t>(i)].data.u32];
                if (!Receive(connection)) {
                    Fail(connection,
                         QStringLiteral("the server closed a connection being readied"));
                    --waiting;
                    continue;
                }
                QByteArray data;
                bool whole = false;
                const bool framed = FrameReply(Received(connection), data, whole);
                if (!whole) {
                    if (!framed) {
                        Fail(connection, QStringLiteral("a reply did not fit its buffer"));
                        --waiting;
                    }
                    continue;
                }
                const Step& step = plan.prepare[connection.step];
                // The reply is whole here, so a false `framed` means that bytes followed its end
                // byte.
                if (!framed || !step.accept(data)) {
                    Fail(connection, QStringLiteral("step %1 of readying was answered \"%2\"")
                                         .arg(connection.step + 1)
                                         .arg(QString::fromLatin1(data.left(200))));
                    --waiting;
                    continue;
                }
                connection.inFlight = false;
                // With 3 steps, the reply to the step at index 2 raises this to 3 and the
                // connection is ready; before that, the next request goes out at once.
                if (++connection.step == plan.prepare.size()) {
                    connection.ready = true;
                    --waiting;
                } else if (!Send(connection, plan.prepare[connection.step].request)) {
                    Fail(connection, QStringLiteral("a connection could not send a request"));
                    --waiting;
                }
            }
        }
        // Connections still waiting at the deadline did not go through Fail, so they are counted
        // here.
        if (waiting > 0) {
            failures += static_cast<int>(waiting);
            if (error.isEmpty()) {
                error = QStringLiteral("%1 connection(s) were not ready in time").arg(waiting);
            }
        }
    }

    // `inFlight` counts the connections with an open call. It stays the same when a reply is
    // followed by a new call, and must drop exactly once for each connection that stops, since the
    // loop runs until it is 0.
    void Round(const Plan& plan, Clock::time_point start, Clock::time_point end) {
        calls = 0;
        replies = 0;
        failures = 0;
        latenciesMs.clear();
        const double cpuBefore = ThreadCpuSeconds();
        std::size_t inFlight = 0;
        for (Connection& connection : connections) {
            if (connection.ready) {
                if (Send(connection, plan.call)) {
                    ++inFlight;
                } else {
                    Fail(connection, QStringLiteral("a call could not be sent"));
                }
            }
        }
        const std::size_t replySize = static_cast<std::size_t>(plan.reply.size());
        std::array<epoll_event, 64> events;
        bool stopping = false;
        while (inFlight > 0) {
            const Clock::time_point now = Clock::now();
            stopping = now >= end;
            // Past `end` the loop only collects open calls; those still unanswered after the drain
            // limit count as failures.
            if (now >= end + DrainLimit) {
                failures += static_cast<int>(inFlight);
                break;
            }
            const int count = ::epoll_wait(epoll, events.data(), events.size(), WaitSliceMs);
            for (int i = 0; i < count; ++i) {
                Connection& connection = connections[events[static_cast<std::size_t>(i)].data.u32];
                if (!connection.inFlight) {
                    continue;
                }
                if (!Receive(connection)) {
                    Fail(connection, QStringLiteral("the server closed a connection"));
                    --inFlight;
                    continue;
                }
                // The expected reply is known byte for byte, so its length tells when to compare
                // and the timed loop needs no parsing.
                if (connection.have < replySize) {
                    continue;
                }
                const Clock::time_point done = Clock::now();
                if (connection.have != replySize ||
                    std::memcmp(connection.in.data(), plan.reply.constData(), replySize) != 0) {
                    Fail(connection, QStringLiteral("a call was answered \"%1\"")
                                         .arg(QString::fromLatin1(Received(connection)
                                                                      .first(std::min<qsizetype>(
                                                                          connection.have, 200)))));
                    --inFlight;
                    continue;
                }
                connection.inFlight = false;
                ++replies;
                // Only calls that lie wholly within the round count: in a round of 1 s, one sent
                // at 0.99 s and answered at 1.01 s adds to `replies` but not to `calls` or the
                // latencies.
                if (connection.sent >= start && done <= end) {
                    ++calls;
                    latenciesMs.push_back(static_cast<float>(
                        std::chrono::duration<double, std::milli>(done - connection.sent).count()));
                }
                if (stopping || done >= end) {
                    --inFlight;
                } else if (!Send(connection, plan.call)) {
                    Fail(connection, QStringLiteral("a call could not be sent"));
                    --inFlight;
                }
            }
        }
        // Read on the same thread as `cpuBefore`; the time spent draining is included.
        cpuSeconds = ThreadCpuSeconds() - cpuBefore;
    }
};

EchoLoad::EchoLoad(Plan plan, int threads) : plan_(std::move(plan)) {
    // No share is left without connections: 8 threads for 3 connections make 3 shares.
    const int count = std::clamp(threads, 1, std::max(1, plan_.connections));
    for (int i = 0; i < count; ++i) {
        shares_.push_back(std::make_unique<Share>());
    }
}

// Defined here because Share is an incomplete type in the header, and the unique_ptrs need it
// whole to delete it.
EchoLoad::~EchoLoad() = default;

bool EchoLoad::Prepare(std::chrono::milliseconds limit, QString& error) {
    for (int i = 0; i < plan_.connections; ++i) {
        // Dealt out in turn: 200 connections over 3 shares give 67, 67 and 66.
        Share& share = *shares_[static_cast<std::size_t>(i) % shares_.size()];
        Connection& connection = share.connections.emplace_back();
        connection.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(connection.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        // 0x7f000101 is 127.0.1.1. With 100 client addresses, connection 100 starts again at that
        // one. The source port stays 0, so the kernel picks it.
        source.sin_addr.s_addr =
            htonl(0x7f000101u + static_cast<std::uint32_t>(i % std::max(1, plan_.clientAddresses)));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(plan_.port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Blocking: a loopback connect ends as soon as the kernel answers,
        // whether or not the server has accepted yet.
        if (::bind(connection.fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
            ::connect(connection.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            error = QStringLiteral("Connection %1 could not connect to port %2: %3")
                        .arg(i)
                        .arg(plan_.port)
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        ::fcntl(connection.fd, F_SETFL, O_NONBLOCK);
    }
    // Registered with an index rather than a pointer, since emplace_back may move a share's
    // connections as its vector grows. The events are level-triggered, so bytes left by one read
    // are reported again.
    for (const std::unique_ptr<Share>& share : shares_) {
        for (std::size_t i = 0; i < share->connections.size(); ++i) {
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.u32 = static_cast<std::uint32_t>(i);
            ::epoll_ctl(share->epoll, EPOLL_CTL_ADD, share->connections[i].fd, &event);
        }
    }
    const Clock::time_point deadline = Clock::now() + limit;
    std::vector<std::thread> threads;
    for (const std::unique_ptr<Share>& share : shares_) {
        threads.emplace_back([this, &share, deadline] { share->Prepare(plan_, deadline); });
    }
    // `share` is captured by reference and stays valid, as `shares_` does not change before the
    // join; after it, the results can be read without locks.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::unique_ptr<Share>& share : shares_) {
        if (share->failures > 0) {
            error = share->error;
            return false;
        }
    }
    return true;
}

EchoLoad::Figures EchoLoad::Round(std::chrono::milliseconds length) {
    // One start and one end for all shares, so that their counts cover the same span and can be
    // added.
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + length;
    std::vector<std::thread> threads;
    for (const std::unique_ptr<Share>& share : shares_) {
        threads.emplace_back([this, &share, start, end] { share->Round(plan_, start, end); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    Figures figures;
    std::vector<float> all;
    double cpuSeconds = 0;
    for (const std::unique_ptr<Share>& share : shares_) {
        all.insert(all.end(), share->latenciesMs.begin(), share->latenciesMs.end());
        figures.calls += share->calls;
        figures.replies += share->replies;
        figures.failures += share->failures;
        cpuSeconds += share->cpuSeconds;
    }
    const double seconds = std::chrono::duration<double>(length).count();
    figures.callsPerSecond = static_cast<double>(figures.calls) / seconds;
    if (!all.empty()) {
        // The index is rounded down: of 200 latencies, 0.99 * 199 = 197.01 picks index 197, with
        // two behind it. nth_element puts just that one in its sorted place, which is cheaper than
        // a full sort.
        const auto at =
            all.begin() + static_cast<std::ptrdiff_t>(0.99 * static_cast<double>(all.size() - 1));
        std::nth_element(all.begin(), at, all.end());
        figures.p99Ms = *at;
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ::sched_getaffinity(0, sizeof allowed, &allowed);
    // Threads cannot use more CPUs than the process may run on: 4 shares on 2 allowed CPUs count
    // as 2.
    const int cpus = std::min(CPU_COUNT(&allowed), static_cast<int>(shares_.size()));
    // 3 s of CPU time in a round of 2 s on 2 CPUs gives 0.75.
    figures.busy = cpuSeconds / (seconds * std::max(1, cpus));
    return figures;
}
