#pragma once

#include <QByteArray>
#include <QList>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// A loopback server that plays one scripted conversation with every client
// that connects: it reads requests, answers with given bytes in given chunks,
// stalls, or closes. It runs on its own thread, so a blocking client on the
// test's thread can talk to it. Every wait it makes is bounded.
class ScriptedServer {
  public:
    enum class Family { IPv4, IPv6 };

    explicit ScriptedServer(Family family = Family::IPv4);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int Port() const { return port_; }

    // Script steps, played in order on each connection.
    ScriptedServer& ExpectRequest();
    // Sends bytes; with a chunk size, in sends of that many bytes each.
    ScriptedServer& Send(const QByteArray& bytes, qsizetype chunkSize = 0);
    ScriptedServer& Reply(const QByteArray& security, const QByteArray& application,
                          const QByteArray& data, qsizetype chunkSize = 0);
    // Reads the handshake and accepts it.
    ScriptedServer& AcceptHandshake();
    // Keeps the connection open without a word until the client goes away
    // or the server is destroyed.
    ScriptedServer& Stall();
    ScriptedServer& Close();
    // Closes with a reset, as a peer that crashed or was killed does.
    ScriptedServer& Reset();
    // Waits until the test calls Release() (at most a minute).
    ScriptedServer& Hold();
    void Release();
    // Answers every further request with the same bytes until the client
    // closes (benchmarks).
    ScriptedServer& AnswerEveryRequest(const QByteArray& reply);
    // The steps after this one are played on the next connection instead;
    // the last part is played again on any further ones.
    ScriptedServer& NextConnection();

    // Starts accepting; call after the script is complete.
    void Start();

    // The requests received so far, in order, across connections.
    QList<QByteArray> Requests() const;
    // Waits until `count` requests have arrived, at most `milliseconds`.
    bool WaitForRequests(int count, int milliseconds) const;
    // Waits until clients have closed `count` stalled connections.
    bool WaitForClientCloses(int count, int milliseconds) const;
    // The bytes that stalled connections were sent and did not answer.
    qsizetype BytesWhileStalled() const;

    // The reply bytes for the given segments and data, end byte included.
    static QByteArray EncodeReply(const QByteArray& security, const QByteArray& application,
                                  const QByteArray& data);

  private:
    struct Step {
        enum class Kind { Expect, Send, Stall, Close, Reset, Hold, AnswerEvery, Next } kind;
        QByteArray bytes;
        qsizetype chunkSize = 0;
    };

    void Serve();
    void Play(int client, int connection);
    // Plays one step; false when the connection ends with it.
    bool PlayStep(int client, const Step& step);
    bool ReadRequest(int client);
    bool WaitReadable(int client, int milliseconds) const;
    void Record(const QByteArray& request);

    std::vector<Step> script_;
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    QList<QByteArray> requests_;
    bool released_ = false;
    int clientCloses_ = 0;
    qsizetype bytesWhileStalled_ = 0;
    mutable std::condition_variable releasedChanged_;
};
