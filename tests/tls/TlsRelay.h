#pragma once

#include <QString>
#include <atomic>
#include <thread>

// A TLS server on loopback that decrypts what one client sends and relays it
// to a plain TCP port, and relays the answers back encrypted: a client talks
// through it to a scripted server, which sees exactly the bytes inside the
// TLS stream.
class TlsRelay {
  public:
    TlsRelay(const QString& certificateFile, const QString& keyFile, int targetPort);
    ~TlsRelay();
    TlsRelay(const TlsRelay&) = delete;
    TlsRelay& operator=(const TlsRelay&) = delete;

    int Port() const { return port_; }
    QString Error() const { return error_; }

  private:
    void Serve();

    QString certificateFile_;
    QString keyFile_;
    int targetPort_;
    int listener_ = -1;
    int port_ = 0;
    QString error_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
