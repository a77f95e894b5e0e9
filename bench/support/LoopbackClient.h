#pragma once

#include <QByteArray>
#include <optional>

// A blocking client on a raw socket to a server on 127.0.0.1, from a
// loopback address of its own choosing (as clients of many machines come
// from many addresses); every wait is bounded by `limitMs`.
class LoopbackClient {
  public:
    // `receiveBuffer` > 0 shrinks the socket's receive buffer to about that.
    LoopbackClient(int port, const char* from, int limitMs, int receiveBuffer = 0);
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool Connected() const { return connected_; }
    // For a benchmark that waits on the socket through an event loop.
    int Descriptor() const { return fd_; }

    bool Send(const QByteArray& bytes);
    // Sends what the socket takes without waiting; the count sent.
    qsizetype SendSome(const char* bytes, qsizetype size);
    // One receive of at most `size` bytes; the count, 0 at the end, < 0 on a
    // failure or when the limit passed.
    qsizetype Receive(char* buffer, qsizetype size);

    // One reply on the demo server's wire: its data ("!" and the security
    // text when refused), or nothing.
    std::optional<QByteArray> Read();
    std::optional<QByteArray> Exchange(const QByteArray& message);

  private:
    int fd_ = -1;
    bool connected_ = false;
};
