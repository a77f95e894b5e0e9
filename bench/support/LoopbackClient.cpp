#include "bench/support/LoopbackClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "linkor/wire/ReplyReader.h"

LoopbackClient::LoopbackClient(int port, const char* from, int limitMs, int receiveBuffer)
    : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // The limit is split into seconds and microseconds: 1500 ms becomes {1, 500000}. Both options
    // are set before connecting.
    const timeval limit{limitMs / 1000, (limitMs % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The buffer size has to be set before connect, because TCP agrees on its window scaling
    // during the handshake.
    if (receiveBuffer > 0) {
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in source{};
    source.sin_family = AF_INET;
    // source.sin_port stays 0, so the system picks a free port. If this step fails, connected_
    // stays false and the destructor still closes the socket.
    if (::inet_pton(AF_INET, from, &source.sin_addr) != 1 ||
        ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

LoopbackClient::~LoopbackClient() {
    ::close(fd_);
}

bool LoopbackClient::Send(const QByteArray& bytes) {
    // A short count, such as after a timeout halfway, counts as failure. MSG_NOSIGNAL turns a
    // closed connection into an error instead of SIGPIPE.
    return connected_ && ::send(fd_, bytes.constData(), static_cast<std::size_t>(bytes.size()),
                                MSG_NOSIGNAL) == bytes.size();
}

qsizetype LoopbackClient::SendSome(const char* bytes, qsizetype size) {
    const ssize_t n =
        ::send(fd_, bytes, static_cast<std::size_t>(size), MSG_DONTWAIT | MSG_NOSIGNAL);
    // A full socket buffer and an error both give 0, so the caller cannot tell them apart here.
    return n > 0 ? n : 0;
}

qsizetype LoopbackClient::Receive(char* buffer, qsizetype size) {
    return ::recv(fd_, buffer, static_cast<std::size_t>(size), 0);
}

std::optional<QByteArray> LoopbackClient::Read() {
    ReplyReader reader;
    char buffer[4096];
    while (reader.CurrentStatus() == ReplyReader::Status::NeedMore) {
        const qsizetype n = Receive(buffer, sizeof buffer);
        // The end of the stream, an error and a passed limit all give up a reply that is still
        // unfinished.
        if (n <= 0) {
            return std::nullopt;
        }
        reader.Feed(QByteArrayView(buffer, n));
    }
    if (reader.CurrentStatus() != ReplyReader::Status::Complete) {
        return std::nullopt;
    }
    if (!reader.SecuritySegment().isEmpty()) {
        return "!" + reader.SecuritySegment();
    }
    return reader.Data();
}

std::optional<QByteArray> LoopbackClient::Exchange(const QByteArray& message) {
    return Send(message) ? Read() : std::nullopt;
}
