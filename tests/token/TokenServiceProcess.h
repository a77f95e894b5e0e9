#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

class TestPki;

// Runs the real qvn-sample-sts for a test on 127.0.0.1 with a free port,
// with the PKI's certificates and the seeded identities. Stopped by Stop()
// or the destructor.
class TokenServiceProcess {
  public:
    TokenServiceProcess() = default;
    ~TokenServiceProcess();
    TokenServiceProcess(const TokenServiceProcess&) = delete;
    TokenServiceProcess& operator=(const TokenServiceProcess&) = delete;

    bool Start(const TestPki& pki, const QStringList& extraArguments = {});
    // Stops the service; true when it ended by itself on SIGTERM with exit code 0.
    bool Stop();

    int Port() const { return port_; }
    QString Url() const;
    const QString& Error() const { return error_; }

  private:
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
    QString error_;
};
