// The baseline of the server throughput rows: the least a multi-threaded
// server must do to answer the demo server's echo call on the same wire.
// Each thread has its own listening socket on one port (SO_REUSEPORT, so the
// kernel spreads the clients) and its own epoll; a readable connection is
// read once, every whole request in it answered, and the answers sent at
// once. It answers the handshake with "accept", any sign-on with a user
// number, any context with "1" and the echo with its phrase: no store, no
// sign-on rules, no limits.
//
//   bench_epoll_echo_server [--threads N]
// prints "listening on 127.0.0.1:PORT" and serves until killed.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// The most one recv takes; what is left in the socket makes epoll report it again.
constexpr std::size_t ReadChunk = 64 * 1024;
// Bound on the bytes kept for a request that is not yet whole; a client beyond it is dropped.
constexpr std::size_t MaxPending = 1 << 20;
constexpr char EndOfMessage = '\x04';
constexpr int MaxThreads = 64;

// NeedMore keeps the bytes until more arrive, while Broken costs the client its connection.
enum class Parse { Whole, NeedMore, Broken };

// One request of the wire: its procedure (or command) name and its first
// literal value.
struct Request {
    // Both views point into the buffer given to ParseRequest, so they hold only until that buffer
    // is changed.
    std::string_view name;
    std::string_view first;
    bool command = false;
};

// Parses one request at the start of `in`; `used` is its length when whole.
Parse ParseRequest(std::string_view in, Request& request, std::size_t& used) {
    constexpr std::size_t HeaderLength = 10;
    if (in.size() < HeaderLength) {
        return Parse::NeedMore;
    }
    // Of the ten header bytes only these seven are checked; the other three are skipped.
    if (in.substr(0, 6) != "[ZQR]1" || (in[6] != '0' && in[6] != '1')) {
        return Parse::Broken;
    }
    request.command = in[6] == '0';
    std::size_t at = HeaderLength;
    // Reads one length byte and that many bytes of text, then moves `at` past them: a 3 at offset
    // 10 followed by "abc" leaves `at` at 14. On NeedMore `at` stays put.
    auto shortText = [&](std::string_view& text) {
        if (at >= in.size()) {
            return Parse::NeedMore;
        }
        const std::size_t length = static_cast<unsigned char>(in[at]);
        if (at + 1 + length > in.size()) {
            return Parse::NeedMore;
        }
        text = in.substr(at + 1, length);
        at += 1 + length;
        return Parse::Whole;
    };
    std::string_view ignored;
    // A call has one more short text ahead of its name, which is read only to get past it.
    if (!request.command) {
        if (const Parse p = shortText(ignored); p != Parse::Whole) {
            return p;
        }
    }
    if (const Parse p = shortText(request.name); p != Parse::Whole) {
        return p;
    }
    // The caller reuses the same Request, so a value from the request before must not linger.
    request.first = {};
    bool haveFirst = false;
    if (at < in.size() && in[at] == '5') {
        ++at;
        while (at < in.size() && in[at] != EndOfMessage) {
            // This may step past the end of the input; the loop then stops and the size check
            // after it returns NeedMore.
            if (in[at] == '4') {
                at += 2;
                continue;
            }
            // "0", three digits of length, the value, "f".
            if (at + 4 > in.size()) {
                return Parse::NeedMore;
            }
            // For "0005hellof" the length is 5, the value starts at offset 4, the "f" is at 9 and
            // the next parameter at 10.
            std::size_t length = 0;
            for (std::size_t i = at + 1; i < at + 4; ++i) {
                if (in[i] < '0' || in[i] > '9') {
                    return Parse::Broken;
                }
                length = length * 10 + static_cast<std::size_t>(in[i] - '0');
            }
            if (at + 5 + length > in.size()) {
                return Parse::NeedMore;
            }
            if (in[at + 4 + length] != 'f') {
                return Parse::Broken;
            }
            // A flag rather than a test for empty text, so that an empty first value is not
            // replaced by the second.
            if (!haveFirst) {
                request.first = in.substr(at + 4, length);
                haveFirst = true;
            }
            at += 5 + length;
        }
    }
    if (at >= in.size()) {
        return Parse::NeedMore;
    }
    if (in[at] != EndOfMessage) {
        return Parse::Broken;
    }
    // Set only for a whole request, so the caller may use it only then.
    used = at + 1;
    return Parse::Whole;
}

// The reply on the wire: empty security and application segments, the
// data, the end byte.
void AppendReply(std::string_view data, std::string& out) {
    // "hi" goes out as the five bytes 0, 0, 'h', 'i', 4.
    out.push_back('\0');
    out.push_back('\0');
    out.append(data);
    out.push_back(EndOfMessage);
}

// Appends to `out`, so the answers to several requests read together leave in one send.
void Answer(const Request& request, std::string& out) {
    if (request.command) {
        AppendReply("accept", out);
    } else if (request.name == "ZQR EXAMPLE ECHO STRING") {
        AppendReply(request.first, out);
    } else if (request.name == "KMV AV CODE") {
        AppendReply("101\r\n1\r\n0\r\n\r\n\r\n0", out);
    } else {
        AppendReply("1", out);
    }
}

// `in` holds bytes not yet parsed and `out` answers not yet sent. `writing` mirrors what epoll
// watches the socket for: EPOLLOUT when true, EPOLLIN when false.
struct Client {
    int fd = -1;
    std::string in;
    std::string out;
    bool writing = false;
};

// One thread's server. Its epoll, clients and read buffer are used by that thread alone, so there
// are no locks. Serve and Flush may end in Drop, which destroys the Client they were given;
// nothing may touch it afterwards.
class Loop {
  public:
    explicit Loop(int listener) : listener_(listener), epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
        Watch(listener_, EPOLLIN);
    }

    void Run() {
        std::array<epoll_event, 256> events;
        for (;;) {
            const int count = ::epoll_wait(epoll_, events.data(), events.size(), -1);
            for (int i = 0; i < count; ++i) {
                const int fd = events[static_cast<std::size_t>(i)].data.fd;
                if (fd == listener_) {
                    AcceptAll();
                } else if (events[static_cast<std::size_t>(i)].events & EPOLLOUT) {
                    // A batch names a descriptor at most once, so a client dropped here has no
                    // later event in the same batch.
                    Flush(clients_[fd]);
                } else {
                    Serve(clients_[fd]);
                }
            }
        }
    }

  private:
    void Watch(int fd, std::uint32_t events, int op = EPOLL_CTL_ADD) {
        epoll_event event{};
        event.events = events;
        event.data.fd = fd;
        ::epoll_ctl(epoll_, op, fd, &event);
    }

    // Takes connections until accept4 fails, as it does when the queue is empty. The listener has
    // to be non-blocking, or the last call would stall the whole loop.
    void AcceptAll() {
        for (;;) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                return;
            }
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            clients_[fd].fd = fd;
            Watch(fd, EPOLLIN);
        }
    }

    void Serve(Client& client) {
        const ssize_t n = ::recv(client.fd, scratch_.data(), scratch_.size(), 0);
        if (n <= 0) {
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                Drop(client);
            }
            return;
        }
        client.in.append(scratch_.data(), static_cast<std::size_t>(n));
        // A view into `client.in`, which must stay unchanged until the erase below; parsing only
        // moves the view's start.
        std::string_view rest = client.in;
        Request request;
        std::size_t used = 0;
        Parse parse;
        while ((parse = ParseRequest(rest, request, used)) == Parse::Whole) {
            Answer(request, client.out);
            rest.remove_prefix(used);
        }
        if (parse == Parse::Broken || rest.size() > MaxPending) {
            Drop(client);
            return;
        }
        // Only the parsed front goes: with 100 bytes held and 30 left over, the first 70 are
        // erased.
        client.in.erase(0, client.in.size() - rest.size());
        Flush(client);
    }

    // Sends what the socket takes and keeps the rest: of 5000 bytes with 3000 taken, 2000 wait for
    // EPOLLOUT. Until they are gone the client is not watched for input, so a slow reader cannot
    // make `out` grow with new requests.
    void Flush(Client& client) {
        if (!client.out.empty()) {
            const ssize_t n = ::send(client.fd, client.out.data(), client.out.size(), MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN) {
                Drop(client);
                return;
            }
            client.out.erase(0, n > 0 ? static_cast<std::size_t>(n) : 0);
        }
        const bool writing = !client.out.empty();
        // epoll is told only of a change, which saves a system call for the usual answer that fits
        // in one send.
        if (writing != client.writing) {
            client.writing = writing;
            Watch(client.fd, writing ? EPOLLOUT : EPOLLIN, EPOLL_CTL_MOD);
        }
    }

    void Drop(Client& client) {
        // Copied first, because the erase destroys `client`. Closing the descriptor also takes it
        // out of epoll.
        const int fd = client.fd;
        ::close(fd);
        clients_.erase(fd);
    }

    int listener_;
    int epoll_;
    std::unordered_map<int, Client> clients_;
    // Shared by the loop's clients, since Serve copies the bytes into the client's own buffer
    // right after the read.
    std::array<char, ReadChunk> scratch_{};
};

// Port 0 lets the kernel choose. SO_REUSEPORT has to be set before bind on each socket that shares
// the port, the first included. A failure ends the process.
int ListenOn(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 1024) != 0) {
        std::perror("bench_epoll_echo_server: cannot listen on 127.0.0.1");
        std::exit(1);
    }
    return fd;
}

int PortOf(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0) {
            // Text that is not a number becomes 0 and is refused by the range check.
            threads = std::atoi(argv[i + 1]);
        }
    }
    if (threads < 1 || threads > MaxThreads) {
        std::fprintf(stderr, "bench_epoll_echo_server: --threads takes 1 to %d\n", MaxThreads);
        return 2;
    }
    // The first socket finds a free port, and the others then join it there.
    std::vector<int> listeners{ListenOn(0)};
    const int port = PortOf(listeners.front());
    while (static_cast<int>(listeners.size()) < threads) {
        listeners.push_back(ListenOn(port));
    }
    std::vector<std::unique_ptr<Loop>> loops;
    for (const int listener : listeners) {
        loops.push_back(std::make_unique<Loop>(listener));
    }
    // Printed when all sockets already listen, so a client may connect at once and wait in the
    // queue until its loop runs. The flush matters when stdout is a pipe, where the line would
    // otherwise stay in the buffer.
    std::printf("listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    std::vector<std::thread> running;
    // The main thread drives the first loop itself, so 4 threads mean 3 started here. Run does not
    // return, so the threads are not joined.
    for (std::size_t i = 1; i < loops.size(); ++i) {
        running.emplace_back([&loop = *loops[i]] { loop.Run(); });
    }
    loops.front()->Run();
}
