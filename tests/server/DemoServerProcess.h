#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

// Runs the real qvn-sample-server for a test: on 127.0.0.1 with port 0 (so
// servers never collide), with a fresh database in a temporary directory and
// one of the tree's seeds. It learns the port from the line the server prints
// when it listens, waiting at most the start limit.
//
//     DemoServerProcess server;
//     ASSERT_TRUE(server.Start()) << server.Error().toStdString();
//     connect to server.Host(), server.Port() ...
//
// The server is stopped (SIGTERM, then killed if it lingers) by Stop() or
// the destructor. Restart() starts it again on the same database, with the
// same arguments and a new port.
class DemoServerProcess {
  public:
    enum class Seed { Authenticating, Remote, None };

    struct Options {
        Seed seed = Seed::Authenticating;
        QString seedFile;            // a seed of the test's own, in place of `seed`
        QStringList extraArguments;  // e.g. {"--idle-timeout-ms", "500"}
        QString databaseDirectory;   // empty: a temporary directory of its own
        std::chrono::milliseconds startLimit{30000};
        QString executable;     // empty: the server of this build
        int openFileLimit = 0;  // the server's descriptor limit; 0: as inherited
    };

    DemoServerProcess();
    ~DemoServerProcess();
    DemoServerProcess(const DemoServerProcess&) = delete;
    DemoServerProcess& operator=(const DemoServerProcess&) = delete;

    bool Start() { return Start(Options()); }
    bool Start(const Options& options);
    bool Restart();
    // Stops the server; true when it ended by itself on SIGTERM with exit code 0.
    bool Stop();
    // Ends the server at once with SIGKILL, as a crash or a power cut would.
    void Kill();

    bool Running() const;
    QString Host() const { return QStringLiteral("127.0.0.1"); }
    int Port() const { return port_; }
    // "127.0.0.1:PORT", as --authenticating-server takes it.
    QString Address() const;
    qint64 ProcessId() const { return process_ ? process_->processId() : 0; }
    QString DatabasePath() const { return databasePath_; }
    // Why Start() failed, with what the server wrote to its error output.
    QString Error() const { return error_; }
    QString ErrorOutput() const;

    static QString ExecutablePath();
    static QString SeedPath(Seed seed);

  private:
    bool Launch();

    Options options_;
    std::unique_ptr<QTemporaryDir> directory_;
    std::unique_ptr<QProcess> process_;
    QString databasePath_;
    QString error_;
    QByteArray errorOutput_;
    int port_ = 0;
};

// The sample's pair: an authenticating server, and a remote one that checks
// visitor tokens with it.
class DemoServerPair {
  public:
    bool Start();
    QString Error() const { return error_; }

    DemoServerProcess authenticating;
    DemoServerProcess remote;

  private:
    QString error_;
};
