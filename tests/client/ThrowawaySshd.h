#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// An OpenSSH server for a test, on a free loopback port, with its own host key
// and configuration in a temporary directory, and a temporary user with a
// password made for the test. Both need root; everything is removed again by
// the destructor (the server stopped by its process, the user deleted).
class ThrowawaySshd {
  public:
    ThrowawaySshd() = default;
    ~ThrowawaySshd();
    ThrowawaySshd(const ThrowawaySshd&) = delete;
    ThrowawaySshd& operator=(const ThrowawaySshd&) = delete;

    // Why the server cannot run here (not root, no sshd), or empty.
    static QString WhyUnavailable();

    bool Start();
    QString Error() const { return error_; }

    int Port() const { return port_; }
    // The host key's fingerprint, "SHA256:...".
    QString Fingerprint() const { return fingerprint_; }
    QString User() const { return user_; }
    QString Password() const { return password_; }

  private:
    bool Run(const QString& program, const QStringList& arguments, const QByteArray& input = {});
    bool MakeUser();
    bool Launch();

    QTemporaryDir directory_;
    std::unique_ptr<QProcess> server_;
    QString error_;
    QString fingerprint_;
    QString user_;
    QString password_;
    QString lastOutput_;
    bool userMade_ = false;
    int port_ = 0;
};
