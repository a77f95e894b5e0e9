/*
 * Passes bytes both ways between one client and a loopback server on a background thread, cutting
 * the client's bytes into requests where the server begins to answer. The thread fills requests_
 * without a lock, so Requests joins it before reading the list. The relaying stops when either
 * side closes or a limit is reached, so a caller closes its client before asking for the requests.
 */
#include "RecordingProxy.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/RawLoopback.h"

namespace {

constexpr int RelayTimeLimitMs = 10'000;
constexpr int MaxRelayRounds = 1 << 16;

}  // namespace

RecordingProxy::RecordingProxy(int serverPort) : serverPort_(serverPort) {
    listener_ = ListenOnLoopback(port_);
    if (listener_ < 0) {
        return;
    }
    relay_ = std::thread([this] { Relay(); });
}

RecordingProxy::~RecordingProxy() {
    if (relay_.joinable()) {
        relay_.join();
    }
    if (listener_ >= 0) {
        ::close(listener_);
    }
}

std::vector<QByteArray> RecordingProxy::Requests() {
    if (relay_.joinable()) {
        relay_.join();
    }
    return requests_;
}

void RecordingProxy::Relay() {
    // Accept has no time limit of its own; without this poll, a client that never connects would
    // block the join in the destructor.
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, RelayTimeLimitMs) != 1) {
        return;
    }
    const int client = ::accept(listener_, nullptr, nullptr);
    const int server = ConnectToLoopback(serverPort_);
    if (client < 0 || server < 0) {
        ::close(client);
        ::close(server);
        return;
    }
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // One deadline for the whole conversation: each poll gets what is left of it, so steady
    // traffic cannot extend it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(RelayTimeLimitMs);
    QByteArray pending;
    char buffer[65536];
    bool open = true;
    for (int round = 0; round < MaxRelayRounds && open; ++round) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (left.count() <= 0 || ::poll(both, 2, static_cast<int>(left.count())) <= 0) {
            break;
        }
        for (int side = 0; side < 2 && open; ++side) {
            // A hang-up or an error also sets revents, and the receive below then ends the
            // relaying.
            if (both[side].revents == 0) {
                continue;
            }
            const ssize_t n = ::recv(both[side].fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                open = false;
                break;
            }
            // If the client sends 30 and 12 bytes and the server answers in two pieces, the first
            // piece stores one request of 42 bytes and the second finds pending empty.
            if (side == 0) {
                pending.append(buffer, n);
            } else if (!pending.isEmpty()) {
                requests_.push_back(pending);
                pending.clear();
            }
            const int to = side == 0 ? server : client;
            if (::send(to, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) {
                open = false;
            }
        }
    }
    // Keeps a last message that the client sent without getting an answer.
    if (!pending.isEmpty()) {
        requests_.push_back(pending);
    }
    ::close(client);
    ::close(server);
}
