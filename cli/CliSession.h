#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "linkor/base/Params.h"
#include "linkor/cli/CallReport.h"
#include "linkor/cli/CommandLine.h"

class QSocketNotifier;
class TContextorControl;
class TerminalShell;
class TRPCLinkor;
class TRPCLinkorReply;

// One run of the linkor command: a signed-on connection, then one call or a
// shell's calls. Results go to standard output, failures to standard error.
class CliSession : public QObject {
    Q_OBJECT
  public:
    CliSession(const CliOptions& options, const QString& codes);
    ~CliSession() override;

    // Builds and checks the call's parameters before anything connects; an
    // exit code other than Success when they cannot be sent.
    int PrepareCall();
    // Connects, signs on and creates the application context asked for; an
    // exit code other than Success on failure.
    int Connect();
    // The call prepared by PrepareCall.
    int RunCall();
    // Reads standard input in the event loop; the loop quits at its end.
    void StartShell();
    // One line of the shell: a call, or nothing for a blank or comment line.
    void RunLine(const QString& line);
    int ShellExitCode() const { return shellExitCode_; }

    TRPCLinkor& Component() { return *component_; }

  private:
    void JoinSharedContext();
    // The parameters into staged_, each checked against what the wire carries.
    void StageParams(const QStringList& params);
    int Send(const QString& procedure);
    // Turns the event loop until the call has ended; true when Ctrl-C
    // cancelled it.
    bool AwaitReply(TRPCLinkorReply& reply);
    int SignOnFailure();
    void PulseFailed();
    void ReadInput();
    void TakeInput(const QByteArray& chunk, bool ended);
#ifndef _WIN32
    void EndShell();
#endif
    void Fail(const QString& text, std::optional<int> code = std::nullopt);
    void FailToConnect(const QString& text, std::optional<int> code);
    void Hint(const QString& text);

    CliOptions options_;
    // The desktop's shared context, when asked for; it outlives the component.
    std::unique_ptr<TContextorControl> sharedContext_;
    CallReport report_;
    TParams staged_;
    // Failures of the sign-on's own calls, which it does not fail for.
    QStringList informationFailures_;
    // The server's reason for the last refused code pair.
    QString refusalReason_;
    // Texts a kept shell history line may not hold: the codes.
    QStringList secrets_;
    std::unique_ptr<TRPCLinkor> component_;
    std::unique_ptr<QSocketNotifier> input_;
#ifndef _WIN32
    // Line editing and history when a user types at the shell (not on
    // Windows, whose shell reads lines without editing).
    std::unique_ptr<TerminalShell> terminalShell_;
#endif
    QByteArray pending_;
    int shellExitCode_ = ExitCode::Success;
};
