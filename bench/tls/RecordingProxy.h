#pragma once

#include <QByteArray>
#include <thread>
#include <vector>

// A loopback relay between one client and a server that keeps what the
// client sent, one request per turn of the conversation: the bytes the
// client sends before the server answers them are one request. The
// recording of a component's first call lets a raw client repeat the same
// exchanges byte for byte.
class RecordingProxy {
  public:
    // Relays to 127.0.0.1:`serverPort`; Port() is where clients connect.
    explicit RecordingProxy(int serverPort);
    ~RecordingProxy();
    RecordingProxy(const RecordingProxy&) = delete;
    RecordingProxy& operator=(const RecordingProxy&) = delete;

    bool Listening() const { return listener_ >= 0; }
    int Port() const { return port_; }
    // Waits (at most ten seconds) for the client to close, then hands over
    // its requests in order.
    std::vector<QByteArray> Requests();

  private:
    void Relay();

    int serverPort_;
    int listener_ = -1;
    int port_ = 0;
    std::vector<QByteArray> requests_;
    std::thread relay_;
};
