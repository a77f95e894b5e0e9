#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// A load generator that cannot be what limits the server: non-blocking
// connections on a few threads, each thread with its own epoll and its
// share of the connections, each connection with one call in flight. The
// connections are made and readied once (handshake, sign-on, context), then
// driven in as many timed rounds as asked, so that rounds against different
// servers can take turns.
class EchoLoad {
  public:
    // One step of readying a connection: a request, and whether its reply
    // (the data of a reply on the demo server's wire) lets the connection go on.
    struct Step {
        QByteArray request;
        std::function<bool(QByteArrayView data)> accept;
    };
    struct Plan {
        int port = 0;
        int connections = 200;
        // Connection i comes from 127.0.1.(1 + i % clientAddresses), as
        // clients of many machines come from many addresses.
        int clientAddresses = 100;
        std::vector<Step> prepare;
        QByteArray call;   // the call repeated in the rounds
        QByteArray reply;  // its whole reply, byte for byte
    };
    struct Figures {
        double callsPerSecond = 0;
        double p99Ms = 0;
        qint64 calls = 0;    // answered within the round
        qint64 replies = 0;  // answered at all, also after its end
        // The generator's CPU time over its CPUs' time in the round: near 1
        // means it may have been the limit.
        double busy = 0;
        int failures = 0;
    };

    // `threads`: how many threads drive the connections.
    EchoLoad(Plan plan, int threads);
    ~EchoLoad();
    EchoLoad(const EchoLoad&) = delete;
    EchoLoad& operator=(const EchoLoad&) = delete;

    // Connects and readies every connection within `limit`; false with
    // `error` when one could not be.
    bool Prepare(std::chrono::milliseconds limit, QString& error);
    // One round of `length`: every ready connection calls again as soon as
    // its reply is in. Calls still in flight at the end are waited for.
    Figures Round(std::chrono::milliseconds length);

  private:
    struct Connection;
    struct Share;

    Plan plan_;
    std::vector<std::unique_ptr<Share>> shares_;
};
