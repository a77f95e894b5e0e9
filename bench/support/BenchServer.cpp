#include "bench/support/BenchServer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "linkor/wire/ServerProcedures.h"
#include "tests/signon/Conversation.h"

namespace {

constexpr int BulkBlockLines = 4096;

// Two zero bytes lead and a 0x04 byte ends each reply; SendBulk sends the same frame in pieces.
QByteArray EncodeReply(const QByteArray& data) {
    QByteArray reply(2, '\0');
    reply += data;
    reply += '\x04';
    return reply;
}

bool SendAll(int client, const char* bytes, qsizetype size) {
    while (size > 0) {
        // May take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
        // an error here, where SIGPIPE would end the process.
        const ssize_t n = ::send(client, bytes, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= n;
    }
    return true;
}

// The procedure or command name of a message: behind the version field in a
// call, right after the header in a command.
// The lines a bulk procedure asks for: BulkLines for the plain one, the
// number after it for BulkOf's, 0 for any other procedure.
int BulkLinesOf(const std::string& name) {
    const std::string bulk = BenchServer::Bulk.toStdString();
    if (name == bulk) {
        return BenchServer::BulkLines;
    }
    if (name.size() <= bulk.size() + 1 || name.compare(0, bulk.size() + 1, bulk + ' ') != 0) {
        return 0;
    }
    const int lines = std::atoi(name.c_str() + bulk.size() + 1);
    return lines > 0 && lines <= BenchServer::BulkLines ? lines : 0;
}

// The procedure or command name of a message: behind the version field in a
// call, right after the header in a command.
std::string NameOf(const QByteArray& message) {
    constexpr qsizetype HeaderSize = 10;
    if (message.size() < HeaderSize + 2) {
        return {};
    }
    qsizetype at = HeaderSize;
    if (message.startsWith("[ZQR]11")) {
        // Skips a length byte and the text it counts. A version of 3 characters moves `at` from 10
        // to 14, the length byte of the name. The casts keep lengths above 127 from turning
        // negative.
        at += 1 + static_cast<unsigned char>(message.at(at));
    }
    if (at >= message.size()) {
        return {};
    }
    const qsizetype length = static_cast<unsigned char>(message.at(at));
    return message.mid(at + 1, length).toStdString();
}

// A congestion control that learns a bandwidth model and paces to it (the
// machine's default may be one) settles, per connection and by chance of the
// first exchanges, either where a large reply goes out in one flight or where
// it is paced out by a timer at more than twice the time; the raw baseline
// and the component would then be measured against servers in different
// states. Plain slow start on loopback opens the window to whatever the
// replies need on every connection alike.
void UseModelFreeCongestionControl(int client) {
    static constexpr char Reno[] = "reno";
    if (::setsockopt(client, IPPROTO_TCP, TCP_CONGESTION, Reno, sizeof Reno - 1) != 0) {
        std::fprintf(stderr,
                     "bench server: cannot set congestion control \"reno\" (%s); large-reply"
                     " timings may differ from run to run: add reno to"
                     " net.ipv4.tcp_allowed_congestion_control\n",
                     std::strerror(errno));
    }
}

}  // namespace

BenchServer::BenchServer() {
    for (const Exchange& exchange : SilentSignOn()) {
        // A procedure that occurs more than once in the sign-on keeps its last reply, since later
        // entries overwrite earlier ones.
        replies_[exchange.procedure.toStdString()] =
            EncodeReply(Conversation::ReplyData(exchange.lines));
    }
    replies_["TCPConnect"] = EncodeReply("accept");
    replies_["#BYE#"] = EncodeReply({});
    QByteArray line(BulkLineBytes - 1, 'x');
    for (int i = 0; i < line.size(); ++i) {
        line[i] = static_cast<char>('a' + i % 26);
    }
    line += '\n';
    bulkBlock_ = line.repeated(BulkBlockLines);

    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    // Port 0 was bound, so the system chose a free one, which getsockname has just read back.
    port_ = ntohs(address.sin_port);
    int wake[2];
    if (::pipe(wake) == 0) {
        wakeRead_ = wake[0];
        wakeWrite_ = wake[1];
    }
    // Started last: the thread reads the replies and the descriptors without a lock, so they must
    // be complete by now.
    thread_ = std::thread([this] { Serve(); });
}

BenchServer::~BenchServer() {
    stopping_ = true;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &byte, 1);
    // The pipe only wakes the poll. A thread waiting for a request sits in recv, and shutting that
    // connection down makes it return.
    const int client = client_.load();
    if (client >= 0) {
        ::shutdown(client, SHUT_RDWR);
    }
    thread_.join();
    ::close(listener_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

QByteArray BenchServer::EchoReply() {
    return EncodeReply("Hello\r\nOK");
}

void BenchServer::Serve() {
    while (!stopping_) {
        pollfd entries[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(entries, 2, 60'000) <= 0 || (entries[1].revents & POLLIN) != 0) {
            return;
        }
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) {
            continue;
        }
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        UseModelFreeCongestionControl(client);
        client_ = client;
        Play(client);
        client_ = -1;
        ::close(client);
    }
}

void BenchServer::Play(int client) {
    const QByteArray echo = EchoReply();
    while (!stopping_ && ReadRequest(client)) {
        const std::string name = NameOf(request_);
        if (const int lines = BulkLinesOf(name); lines > 0) {
            if (!SendBulk(client, lines)) {
                return;
            }
            continue;
        }
        const auto known = replies_.find(name);
        const QByteArray& reply = known != replies_.end() ? known->second : echo;
        if (!SendAll(client, reply.constData(), reply.size())) {
            return;
        }
    }
}

bool BenchServer::ReadRequest(int client) {
    constexpr qsizetype MaxRequestBytes = qsizetype(1) << 26;  // a list of a million entries
    char buffer[65536];
    request_.resize(0);  // keeps its capacity: a long request costs no new pages each time
    while (request_.size() < MaxRequestBytes) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return false;
        }
        request_.append(buffer, n);
        if (buffer[n - 1] == '\x04') {
            return true;
        }
    }
    return false;
}

bool BenchServer::SendBulk(int client, int lines) {
    const char segments[2] = {0, 0};
    if (!SendAll(client, segments, 2)) {
        return false;
    }
    for (int sent = 0; sent < lines; sent += BulkBlockLines) {
        const int block = std::min(BulkBlockLines, lines - sent);
        if (!SendAll(client, bulkBlock_.constData(), qsizetype(block) * BulkLineBytes)) {
            return false;
        }
    }
    return SendAll(client, "\x04", 1);
}
