#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "cli/CommandLine.h"

class QSocketNotifier;
class TRPCLinkor;

// One run of the linkor command: a signed-on connection, then one call or a
// shell's calls. Results go to standard output, failures to standard error.
class CliSession : public QObject {
    Q_OBJECT
  public:
    CliSession(const CliOptions& options, const QString& codes);
    ~CliSession() override;

    // Connects and signs on; an exit code other than Success on failure.
    int Connect();
    int RunCall();
    // Reads standard input in the event loop; the loop quits at its end.
    void StartShell();
    int ShellExitCode() const { return shellExitCode_; }

  private:
    int Call(const QString& procedure, const QStringList& params);
    void ReadInput();
    void RunLine(const QString& line);
    void Fail(const QString& text);

    CliOptions options_;
    std::unique_ptr<TRPCLinkor> component_;
    std::unique_ptr<QSocketNotifier> input_;
    QByteArray pending_;
    int shellExitCode_ = ExitCode::Success;
};
