#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <map>
#include <string>
#include <thread>

// The loopback server that every client benchmark and its raw baseline talk
// to: one connection at a time, blocking receives, no recording, so that what
// is measured is the client. It answers the handshake, a silent sign-on, the
// bulk procedure (a reply of BulkLines lines generated as it is sent, so the
// server holds no copy of it; BulkOf names one of fewer lines) and echoes
// everything else with a short reply.
class BenchServer {
  public:
    static inline const QString Echo = QStringLiteral("ZQR EXAMPLE ECHO STRING");
    static inline const QString Bulk = QStringLiteral("BENCH BULK REPLY");
    static constexpr int BulkLines = 1 << 20;
    static constexpr int BulkLineBytes = 64;  // 63 letters and a line feed
    static constexpr qsizetype BulkDataBytes = qsizetype(BulkLines) * BulkLineBytes;

    // The procedure of a bulk reply of `lines` lines (1 to BulkLines).
    static QString BulkOf(int lines) { return Bulk + QStringLiteral(" %1").arg(lines); }

    BenchServer();
    ~BenchServer();
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    int Port() const { return port_; }

    // The short reply to an echo call: empty segments, two lines, the end byte.
    static QByteArray EchoReply();

  private:
    void Serve();
    void Play(int client);
    // Reads one message into request_; false when the client went away.
    bool ReadRequest(int client);
    bool SendBulk(int client, int lines);

    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int port_ = 0;
    std::atomic<int> client_{-1};
    std::atomic<bool> stopping_{false};
    std::map<std::string, QByteArray> replies_;
    QByteArray request_;
    QByteArray bulkBlock_;
    std::thread thread_;
};
