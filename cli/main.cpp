// linkor: connect to a server, sign on at the terminal (or with codes from
// the environment), call remote procedures and print their result lines.
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>

#include "cli/CliSession.h"
#include "cli/CommandLine.h"
#include "cli/ConnectFailure.h"
#include "cli/SecretEnvironment.h"
#include "cli/Terminal.h"
#include "cli/TerminalSignonUserInterface.h"
#include "cli/TerminalText.h"
#include "cli/WaitNotice.h"
#include "client/ApplicationErrorHandler.h"
#include "client/Trpcl.h"
#include "util/Exception.h"
#include "wire/TlsSettings.h"

namespace {

// The codes, taken out of the environment so that no child process or
// reader of this one's environment sees them.
QString TakeCodes() {
    return TakeSecretVariable(AccessVerifyVariable);
}

void ReportApplicationError(const std::exception& error) {
    const auto* own = dynamic_cast<const Exception*>(&error);
    const QString text = own != nullptr ? own->Message() : QString::fromLocal8Bit(error.what());
    std::fprintf(stderr, "linkor: %s\n", qUtf8Printable(ForOutput(STDERR_FILENO, text)));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString codes = TakeCodes();
    CliOptions options;
    try {
        options =
            ParseCommandLine(app.arguments().mid(1), QProcessEnvironment::systemEnvironment());
    } catch (const UsageError& error) {
        std::fprintf(stderr, "linkor: %s\n", qUtf8Printable(error.Message()));
        return ExitCode::Usage;
    }
    if (options.command == CliOptions::Command::Help) {
        std::fputs(qUtf8Printable(HelpText()), stdout);
        return ExitCode::Success;
    }
    if (options.command == CliOptions::Command::Version) {
        std::fputs(qUtf8Printable(VersionText()), stdout);
        return ExitCode::Success;
    }

    if (options.tls) {
        TlsSettings tls = ReadTlsMachineSettings();
        tls.enabled = true;
        if (!options.tlsCaFile.isEmpty()) {
            tls.caFile = options.tlsCaFile;
        }
        SetProcessTlsSettings(tls);
    }

    Terminal terminal;
    if (codes.isEmpty() && !terminal.Available() && !options.sharedContext) {
        std::fprintf(stderr,
                     "linkor: no terminal to sign on at and no codes given. Set %s to "
                     "ACCESS;VERIFY (for example LINKOR_ACCESS_VERIFY=\"$(cat codes-file)\"), or "
                     "run linkor from a terminal.\n",
                     AccessVerifyVariable);
        return ExitCode::SignOnNotCompleted;
    }
    TerminalSignonUserInterface ui(terminal, options.division, options.changeVerifyCode);
    ScopedSignonUserInterface installed(ui);
    InstallApplicationErrorHandler(ReportApplicationError);

    CliSession session(options, codes);
    WaitNotice waitNotice([&session] {
        return ServerAddress(session.Component().Server(), session.Component().ListenerPort());
    });
    if (const int connected = session.Connect(); connected != ExitCode::Success) {
        return connected;
    }
    if (options.command == CliOptions::Command::Call) {
        return session.RunCall();
    }
    session.StartShell();
    app.exec();
    return session.ShellExitCode();
}
