#pragma once

#include <QString>
#include <QTcpSocket>

// Windows: the authenticating and the remote demo server are the Linux ones
// that the test driver (scripts/windows/test.sh) starts beforehand, at the
// ports this build was configured with; the same face as the Linux tests'
// DemoServerPair, which starts servers of its own.
class LinuxDemoServer {
  public:
    explicit LinuxDemoServer(int port) : port_(port) {}
    QString Host() const { return QStringLiteral("127.0.0.1"); }
    int Port() const { return port_; }

  private:
    int port_;
};

class DemoServerPair {
  public:
    bool Start() {
        for (const LinuxDemoServer* server : {&authenticating, &remote}) {
            QTcpSocket probe;
            probe.connectToHost(server->Host(), static_cast<quint16>(server->Port()));
            if (!probe.waitForConnected(10'000)) {
                error_ = QStringLiteral(
                             "no demo server answers on %1:%2 (%3); scripts/windows/test.sh "
                             "starts them")
                             .arg(server->Host())
                             .arg(server->Port())
                             .arg(probe.errorString());
                return false;
            }
        }
        return true;
    }
    QString Error() const { return error_; }

    LinuxDemoServer authenticating{LINKOR_WIN_DEMO_AUTH_PORT};
    LinuxDemoServer remote{LINKOR_WIN_DEMO_REMOTE_PORT};

  private:
    QString error_;
};
