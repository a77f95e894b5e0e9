/*
 * Plays a prepared script against clients that connect over loopback TCP. The test queues steps
 * through the chaining methods and then calls Start, which runs Serve on a thread; connections are
 * handled one after another, each with a part of the script. Requests and counters go back to the
 * test under one mutex, with condition variables for the waits. A wake-up descriptor is polled
 * beside the listener and the client, so that the destructor can end those waits.
 */
#include "tests/support/ScriptedServer.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace {

#ifdef _WIN32
// Winsock under the POSIX names this server uses. A SOCKET is kept in an int:
// its kernel handle value fits in 32 bits. The wake-up "pipe" is a pair of
// loopback datagram sockets, since WSAPoll waits on sockets alone.
using ssize_t = long long;
// Winsock raises no SIGPIPE, so the flag has nothing to switch off here.
constexpr int MSG_NOSIGNAL = 0;

struct WinsockStart {
    WinsockStart() {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};

int PollSockets(const std::initializer_list<int>& sockets, short* revents, int milliseconds) {
    // Room for two sockets: the callers pass the one they wait for and then the wake-up end, and
    // read `revents` in the same order.
    WSAPOLLFD entries[2] = {};
    int count = 0;
    for (const int socket : sockets) {
        entries[count].fd = static_cast<SOCKET>(socket);
        entries[count].events = POLLRDNORM;
        ++count;
    }
    const int ready = WSAPoll(entries, static_cast<ULONG>(count), milliseconds);
    for (int i = 0; i < count; ++i) {
        revents[i] = entries[i].revents;
    }
    return ready;
}

bool ReadableIn(short revents) {
    return (revents & (POLLRDNORM | POLLHUP | POLLERR)) != 0;
}

void CloseSocket(int socket) {
    closesocket(static_cast<SOCKET>(socket));
}

bool MakeWakePair(int& readEnd, int& writeEnd) {
    static WinsockStart started;
    const SOCKET reader = socket(AF_INET, SOCK_DGRAM, 0);
    const SOCKET writer = socket(AF_INET, SOCK_DGRAM, 0);
    // The reader binds to a port the system picks, getsockname reads it back into the same
    // address, and the writer connects there, so that a plain send reaches the reader.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    if (reader == INVALID_SOCKET || writer == INVALID_SOCKET ||
        ::bind(reader, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(reader, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::connect(writer, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        return false;
    }
    readEnd = static_cast<int>(reader);
    writeEnd = static_cast<int>(writer);
    return true;
}

void Wake(int writeEnd) {
    const char stop = 's';
    ::send(static_cast<SOCKET>(writeEnd), &stop, 1, 0);
}

int OpenListener(bool v6) {
    // The listener is opened before the wake-up pair, so Winsock has to be started here already; a
    // repeated start-up is allowed.
    static WinsockStart started;
    return static_cast<int>(::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0));
}

int AcceptClient(int listener) {
    const SOCKET client = ::accept(static_cast<SOCKET>(listener), nullptr, nullptr);
    return client == INVALID_SOCKET ? -1 : static_cast<int>(client);
}

template <typename Option>
void SetOption(int socket, int level, int name, const Option& value) {
    setsockopt(static_cast<SOCKET>(socket), level, name, reinterpret_cast<const char*>(&value),
               sizeof(value));
}
#else
int PollSockets(const std::initializer_list<int>& sockets, short* revents, int milliseconds) {
    pollfd entries[2] = {};
    nfds_t count = 0;
    for (const int socket : sockets) {
        entries[count] = {socket, POLLIN, 0};
        ++count;
    }
    const int ready = ::poll(entries, count, milliseconds);
    for (nfds_t i = 0; i < count; ++i) {
        revents[i] = entries[i].revents;
    }
    return ready;
}

// Asked about the wake-up end, which is a pipe here: a byte written to it shows as POLLIN.
bool ReadableIn(short revents) {
    return (revents & POLLIN) != 0;
}

void CloseSocket(int socket) {
    ::close(socket);
}

bool MakeWakePair(int& readEnd, int& writeEnd) {
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) {
        return false;
    }
    readEnd = wake[0];
    writeEnd = wake[1];
    return true;
}

void Wake(int writeEnd) {
    const char stop = 's';
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &stop, 1);
}

int OpenListener(bool v6) {
    return ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

int AcceptClient(int listener) {
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

template <typename Option>
void SetOption(int socket, int level, int name, const Option& value) {
    setsockopt(socket, level, name, &value, sizeof(value));
}
#endif

constexpr int RequestWaitMs = 10'000;
// Bounds the wait for a connection, each wait of a Stall and the whole of a Hold, so that a broken
// test does not wait forever.
constexpr int StallLimitMs = 60'000;
constexpr int MaxRequestsPerConnection = 1'000'000;
constexpr qsizetype MaxRequestBytes = 16 * 1024 * 1024;

// Loops because send may take only a part: when 4 of 10 bytes went out, the next call starts at
// offset 4. MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
// end the test program. An error stops the sending quietly, and the caller is not told.
void SendAll(int socket, const char* bytes, qsizetype size) {
    qsizetype sent = 0;
    while (sent < size) {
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
    listener_ = OpenListener(v6);
    const int on = 1;
    SetOption(listener_, SOL_SOCKET, SO_REUSEADDR, on);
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
    if (bound != 0 || ::listen(listener_, 64) != 0) {
        throw std::runtime_error("the scripted server cannot listen on loopback");
    }
    // Large enough for either family; the port is then read through the type that was bound, and
    // turned into host order.
    sockaddr_storage local{};
    socklen_t length = sizeof(local);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = v6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port)
               : ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    if (!MakeWakePair(wakeRead_, wakeWrite_)) {
        throw std::runtime_error("the scripted server cannot make its wake-up pipe");
    }
}

// The order matters: wake, join, then close, because the thread uses these descriptors until it
// ends. The wake-up byte is never read, so the stop stays visible to every later poll. A Hold
// waits on a condition variable instead, and ends by Release or by its own limit.
ScriptedServer::~ScriptedServer() {
    Wake(wakeWrite_);
    if (thread_.joinable()) {
        thread_.join();
    }
    CloseSocket(listener_);
    CloseSocket(wakeRead_);
    CloseSocket(wakeWrite_);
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

// Awaits one request and answers with two zero length bytes, the six letters of the data and the
// end byte 04, nine bytes in all.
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
        // The flag stays set, so a Release that comes before the script reaches its Hold is not
        // lost, and later Holds pass at once.
        std::lock_guard lock(mutex_);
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

// The script has to be complete by now, since the new thread reads it without taking the mutex.
void ScriptedServer::Start() {
    thread_ = std::thread([this] { Serve(); });
}

// One length byte precedes each of the first two parts; the data has none and runs up to the end
// byte 04. Security "ab", no application and data "x" give 02 61 62 00 78 04. A length has to fit
// in one byte, so these two parts must stay below 256 bytes.
QByteArray ScriptedServer::EncodeReply(const QByteArray& security, const QByteArray& application,
                                       const QByteArray& data) {
    QByteArray reply;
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
    // The count is a total since the server was made, not since this call, so earlier requests can
    // satisfy it at once; false means that the time ran out.
    return arrived_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [&] { return requests_.size() >= count; });
}

bool ScriptedServer::WaitForClientCloses(int count, int milliseconds) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [&] { return clientCloses_ >= count; });
}

qsizetype ScriptedServer::BytesWhileStalled() const {
    std::lock_guard lock(mutex_);
    return bytesWhileStalled_;
}

void ScriptedServer::Record(const QByteArray& request) {
    {
        std::lock_guard lock(mutex_);
        requests_.append(request);
    }
    arrived_.notify_all();
}

// False on a timeout, a poll error or a stop; the stop wins even when the client has sent data
// too.
bool ScriptedServer::WaitReadable(int client, int milliseconds) const {
    short revents[2] = {};
    if (PollSockets({client, wakeRead_}, revents, milliseconds) <= 0) {
        return false;
    }
    return !ReadableIn(revents[1]);
}

void ScriptedServer::Serve() {
    for (int connection = 0;; ++connection) {
        short revents[2] = {};
        if (PollSockets({listener_, wakeRead_}, revents, StallLimitMs) <= 0 ||
            ReadableIn(revents[1])) {
            return;
        }
        const int client = AcceptClient(listener_);
        if (client < 0) {
            // The loop still counts a failed accept, so the next client gets the following part of
            // the script.
            continue;
        }
        // Without this, Nagle's algorithm could hold back and merge the small chunks of a Send.
        const int on = 1;
        SetOption(client, IPPROTO_TCP, TCP_NODELAY, on);
        Play(client, connection);
        CloseSocket(client);
    }
}

bool ScriptedServer::ReadRequest(int client) {
    QByteArray request;
    char buffer[65536];
    while (request.size() < MaxRequestBytes) {
        if (!WaitReadable(client, RequestWaitMs)) {
            return false;
        }
        const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            return false;
        }
        request.append(buffer, n);
        // Only the last byte of a received piece is checked for the end mark. "ab" followed by "c"
        // and 04 is recorded as one request of four bytes; a request cut off by a close, a timeout
        // or the size limit is not recorded.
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
    // Skips one Next mark for each earlier connection. With the script A, Next, B, connection 0
    // plays A and connection 1 plays B; connection 2 finds no further mark and plays B again.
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

// True lets the script go on; false ends this connection, whose socket Serve then closes.
bool ScriptedServer::PlayStep(int client, const Step& step) {
    switch (step.kind) {
        case Step::Kind::Expect:
            return ReadRequest(client);
        case Step::Kind::Send: {
            // Without a positive chunk size all bytes go in one piece; 10 bytes in chunks of 4 go
            // as 4, 4 and 2. Empty bytes never enter the loop, so a chunk of 0 cannot make it
            // spin.
            const qsizetype chunk = step.chunkSize > 0 ? step.chunkSize : step.bytes.size();
            for (qsizetype at = 0; at < step.bytes.size(); at += chunk) {
                SendAll(client, step.bytes.constData() + at, qMin(chunk, step.bytes.size() - at));
            }
            return true;
        }
        case Step::Kind::Stall: {
            char sink[4096];
            // Swallows and counts what the client sends, without answering, until recv reports a
            // close or an error. A timeout or a stop leaves the loop without counting a close.
            while (WaitReadable(client, StallLimitMs)) {
                const auto n = ::recv(client, sink, sizeof(sink), 0);
                if (n > 0) {
                    std::lock_guard lock(mutex_);
                    bytesWhileStalled_ += n;
                    continue;
                }
                {
                    std::lock_guard lock(mutex_);
                    ++clientCloses_;
                }
                arrived_.notify_all();
                break;
            }
            return false;
        }
        case Step::Kind::Reset: {
            // Lingering for zero seconds makes the later close drop the connection with a RST
            // instead of the usual FIN.
            const linger abort{1, 0};
            SetOption(client, SOL_SOCKET, SO_LINGER, abort);
            return false;
        }
        case Step::Kind::Hold: {
            std::unique_lock lock(mutex_);
            // Waiting gives the mutex up, so the test can still call Release and Requests. When
            // the limit passes first, the result is false and the connection ends.
            return releasedChanged_.wait_for(lock, std::chrono::milliseconds(StallLimitMs),
                                             [&] { return released_; });
        }
        case Step::Kind::AnswerEvery:
            // Goes on until a request fails to arrive; steps queued behind this one in the same
            // part are not played.
            for (int i = 0; i < MaxRequestsPerConnection && ReadRequest(client); ++i) {
                SendAll(client, step.bytes.constData(), step.bytes.size());
            }
            return false;
        case Step::Kind::Close:
        // Play stops in front of a Next mark, so this label just completes the switch.
        case Step::Kind::Next:
            return false;
    }
    return false;
}
