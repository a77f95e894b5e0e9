#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// A command line that cannot be run as written; the message says why.
class UsageError : public std::runtime_error {
  public:
    explicit UsageError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

  private:
    QString message_;
};

// The exit codes of the linkor command.
namespace ExitCode {
inline constexpr int Success = 0;
inline constexpr int Usage = 2;
inline constexpr int ConnectFailed = 3;
inline constexpr int SignOnNotCompleted = 4;
inline constexpr int CallFailed = 5;
}  // namespace ExitCode

struct CliOptions {
    enum class Command { Help, Version, Call, Shell } command = Command::Help;
    std::optional<QString> server;
    std::optional<int> port;
    QString rpcVersion = QStringLiteral("0");
    QString context;
    QString division;
    std::optional<int> timeLimit;
    bool changeVerifyCode = false;
    bool json = false;
    // --tls / --tls-ca: encrypt the connection, trusting this CA file too
    bool tls = false;
    QString tlsCaFile;
    bool sharedContext = false;
    // --trace: the wire trace to standard error
    bool trace = false;
    // The component's secure-connection options ("PLINK", "SSHPORT=N", ...).
    QStringList secureOptions;
    // call: the procedure and its parameters as typed
    QString procedure;
    QStringList params;
};

// Reads the arguments after the program name; LINKOR_SERVER and LINKOR_PORT
// in the environment stand in for --server and --port. Throws UsageError.
CliOptions ParseCommandLine(const QStringList& arguments,
                            const QProcessEnvironment& environment = {});

// The text of --help.
QString HelpText();

// The text of --version.
QString VersionText();

// The environment variable that carries "access;verify".
inline constexpr char AccessVerifyVariable[] = "LINKOR_ACCESS_VERIFY";
