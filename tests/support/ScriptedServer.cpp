/*
 * Plays a prepared conversation to clients on loopback. The builder methods append steps to
 * script_, and Start launches a thread in which Serve accepts one client at a time, Play picks the
 * part of the script for that connection, and PlayStep carries out its steps until one returns
 * false or the part ends; the connection is then closed. What the thread observes, requests and
 * client closes, is shared with the test under mutex_ and announced through arrived_. A wake-up
 * pipe polled beside the sockets lets the destructor stop the thread.
 */
#include "tests/support/ScriptedServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace {

constexpr int RequestWaitMs = 10'000;
constexpr int StallLimitMs = 60'000;
constexpr int MaxRequestsPerConnection = 1'000'000;
constexpr qsizetype MaxRequestBytes = 16 * 1024 * 1024;

void SendAll(int socket, const char* bytes, qsizetype size) {
    qsizetype sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE,
        // which would end the test program. The error is dropped; a later read step finds the
        // client gone.
        const ssize_t n =
            ::send(socket, bytes + sent, static_cast<size_t>(size - sent), MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += n;
    }
}

}  // namespace

ScriptedServer::ScriptedServer(Family family) {
    const bool v6 = family == Family::IPv6;
    listener_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    int bound = -1;
    if (v6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        bound = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    // Listening begins here rather than in Start, so a client that connects earlier waits in the
    // queue.
    if (bound != 0 || ::listen(listener_, 64) != 0) {
        throw std::runtime_error("the scripted server cannot listen on loopback");
    }
    sockaddr_storage local{};
    socklen_t length = sizeof(local);
    // The address was bound with port 0, which lets the system choose a free port; this reads back
    // which one.
    getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = v6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port)
               : ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) {
        throw std::runtime_error("the scripted server cannot make its wake-up pipe");
    }
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
}

ScriptedServer::~ScriptedServer() {
    const char stop = 's';
    // The byte is never read, so the pipe stays readable and ends later polls as well as the
    // current one. The thread must be joined before the descriptors it uses are closed.
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &stop, 1);
    if (thread_.joinable()) {
        thread_.join();
    }
    ::close(listener_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

ScriptedServer& ScriptedServer::ExpectRequest() {
    script_.push_back({Step::Kind::Expect, {}, 0});
    return *this;
}

ScriptedServer& ScriptedServer::Send(const QByteArray& bytes, qsizetype chunkSize) {
    script_.push_back({Step::Kind::Send, bytes, chunkSize});
    return *this;
}

ScriptedServer& ScriptedServer::Reply(const QByteArray& security, const QByteArray& application,
                                      const QByteArray& data, qsizetype chunkSize) {
    return Send(EncodeReply(security, application, data), chunkSize);
}

ScriptedServer& ScriptedServer::AcceptHandshake() {
    return ExpectRequest().Reply({}, {}, QByteArrayLiteral("accept"));
}

ScriptedServer& ScriptedServer::Stall() {
    script_.push_back({Step::Kind::Stall, {}, 0});
    return *this;
}

ScriptedServer& ScriptedServer::Close() {
    script_.push_back({Step::Kind::Close, {}, 0});
    return *this;
}

ScriptedServer& ScriptedServer::Reset() {
    script_.push_back({Step::Kind::Reset, {}, 0});
    return *this;
}

ScriptedServer& ScriptedServer::Hold() {
    script_.push_back({Step::Kind::Hold, {}, 0});
    return *this;
}

void ScriptedServer::Release() {
    {
        std::lock_guard lock(mutex_);
        // Stays set, so a Release that comes before its Hold step is not lost, and later Hold
        // steps pass at once.
        released_ = true;
    }
    releasedChanged_.notify_all();
}

ScriptedServer& ScriptedServer::AnswerEveryRequest(const QByteArray& reply) {
    script_.push_back({Step::Kind::AnswerEvery, reply, 0});
    return *this;
}

ScriptedServer& ScriptedServer::NextConnection() {
    script_.push_back({Step::Kind::Next, {}, 0});
    return *this;
}

void ScriptedServer::Start() {
    // The thread reads script_ without a lock, so no step may be added from here on.
    thread_ = std::thread([this] { Serve(); });
}

QByteArray ScriptedServer::EncodeReply(const QByteArray& security, const QByteArray& application,
                                       const QByteArray& data) {
    QByteArray reply;
    // A single byte holds each segment's length, so a segment can have at most 255 bytes. The
    // handshake reply, with two empty segments, is 0, 0, "accept", 4: nine bytes.
    reply += static_cast<char>(security.size());
    reply += security;
    reply += static_cast<char>(application.size());
    reply += application;
    reply += data;
    reply += '\x04';
    return reply;
}

QList<QByteArray> ScriptedServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool ScriptedServer::WaitForRequests(int count, int milliseconds) const {
    std::unique_lock lock(mutex_);
    // The count runs over all connections, and the condition is tested before waiting, so requests
    // that arrived before the call count too. A timeout gives false.
    return arrived_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [&] { return requests_.size() >= count; });
}

bool ScriptedServer::WaitForClientCloses(int count, int milliseconds) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [&] { return clientCloses_ >= count; });
}

void ScriptedServer::Record(const QByteArray& request) {
    {
        std::lock_guard lock(mutex_);
        requests_.append(request);
    }
    arrived_.notify_all();
}

bool ScriptedServer::WaitReadable(int client, int milliseconds) const {
    pollfd entries[2] = {{client, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (::poll(entries, 2, milliseconds) <= 0) {
        return false;
    }
    // The wake-up byte wins over waiting client data. A client that hung up counts as readable;
    // the recv that follows reveals it.
    return (entries[1].revents & POLLIN) == 0;
}

void ScriptedServer::Serve() {
    for (int connection = 0;; ++connection) {
        pollfd entries[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(entries, 2, StallLimitMs) <= 0 || (entries[1].revents & POLLIN) != 0) {
            return;
        }
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        const int on = 1;
        // Without this, small chunks could be held back and merged before they are sent.
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        Play(client, connection);
        ::close(client);
    }
}

bool ScriptedServer::ReadRequest(int client) {
    QByteArray request;
    char buffer[65536];
    while (request.size() < MaxRequestBytes) {
        // The limit applies to each piece received, so a request that trickles in may take longer
        // in total.
        if (!WaitReadable(client, RequestWaitMs)) {
            return false;
        }
        const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            return false;
        }
        request.append(buffer, n);
        // Only the last byte of each recv is tested, so the client must wait for its answer before
        // sending again: two requests received together would be recorded as one.
        if (buffer[n - 1] == '\x04') {
            Record(request);
            return true;
        }
    }
    return false;
}

void ScriptedServer::Play(int client, int connection) {
    const auto isNext = [](const Step& step) { return step.kind == Step::Kind::Next; };
    auto step = script_.begin();
    // Skips one part for each earlier connection. With the script A, Next, B, connection 0 plays A
    // and connection 1 plays B; connection 2 finds no further Next, stops the search and plays B
    // again.
    for (int part = 0; part < connection; ++part) {
        const auto next = std::find_if(step, script_.end(), isNext);
        if (next == script_.end()) {
            break;
        }
        step = next + 1;
    }
    for (; step != script_.end() && !isNext(*step); ++step) {
        if (!PlayStep(client, *step)) {
            return;
        }
    }
}

bool ScriptedServer::PlayStep(int client, const Step& step) {
    switch (step.kind) {
        case Step::Kind::Expect:
            return ReadRequest(client);
        case Step::Kind::Send: {
            const qsizetype chunk = step.chunkSize > 0 ? step.chunkSize : step.bytes.size();
            // Ten bytes with a chunk size of 4 go out as 4, 4 and 2. With no bytes the chunk is 0,
            // but the loop body never runs.
            for (qsizetype at = 0; at < step.bytes.size(); at += chunk) {
                SendAll(client, step.bytes.constData() + at, qMin(chunk, step.bytes.size() - at));
            }
            return true;
        }
        case Step::Kind::Stall: {
            char sink[4096];
            while (WaitReadable(client, StallLimitMs)) {
                // Incoming bytes are thrown away. Only a close or failure of the client's side is
                // counted, not a timeout or the server's own shutdown.
                if (::recv(client, sink, sizeof(sink), 0) <= 0) {
                    {
                        std::lock_guard lock(mutex_);
                        ++clientCloses_;
                    }
                    arrived_.notify_all();
                    break;
                }
            }
            return false;
        }
        case Step::Kind::Reset: {
            // Lingering switched on with a time of zero makes the close in Serve send a reset
            // instead of an orderly end.
            const linger abort{1, 0};
            setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
            return false;
        }
        case Step::Kind::Hold: {
            std::unique_lock lock(mutex_);
            // This waits on the condition variable, not on the wake-up pipe, so call Release
            // before destroying the server, or the join lasts until the time limit.
            return releasedChanged_.wait_for(lock, std::chrono::milliseconds(StallLimitMs),
                                             [&] { return released_; });
        }
        case Step::Kind::AnswerEvery:
            // Ends when ReadRequest fails: the client closed, stayed silent for RequestWaitMs, or
            // the server is being destroyed.
            for (int i = 0; i < MaxRequestsPerConnection && ReadRequest(client); ++i) {
                SendAll(client, step.bytes.constData(), step.bytes.size());
            }
            return false;
        case Step::Kind::Close:
        case Step::Kind::Next:
            return false;
    }
    return false;
}
