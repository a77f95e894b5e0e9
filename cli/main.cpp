// linkor: connect to a server, sign on at the terminal (or with codes from
// the environment), call remote procedures and print their result lines.
#include <unistd.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <cstdio>

#include "linkor/base/Exception.h"
#include "linkor/cli/CallReport.h"
#include "linkor/cli/CliSession.h"
#include "linkor/cli/CommandLine.h"
#include "linkor/cli/ConnectFailure.h"
#include "linkor/cli/Handoff.h"
#include "linkor/cli/LinkorText.h"
#include "linkor/cli/SecretEnvironment.h"
#include "linkor/cli/SecureCliOptions.h"
#include "linkor/cli/Terminal.h"
#include "linkor/cli/TerminalSignonUserInterface.h"
#include "linkor/cli/TerminalText.h"
#include "linkor/cli/WaitNotice.h"
#include "linkor/client/ApplicationErrorHandler.h"
#include "linkor/client/Trpcl.h"
#include "linkor/signon/RpcSLogin.h"
#include "linkor/token/HttpsTokenSource.h"
#include "linkor/util/LinkorTranslation.h"
#include "linkor/wire/TlsSettings.h"

namespace {

// Longer than any access and verify code with the ";" between them.
constexpr qsizetype LongestCodePair = 255;

// The codes, taken out of the environment so that no child process or
// reader of this one's environment sees them.
QString TakeCodes() {
    return TakeSecretVariable(AccessVerifyVariable);
}

// Whether failures are written as JSON; set once the command line is read.
bool jsonReport = false;

void ReportApplicationError(const std::exception& error) {
    const auto* own = dynamic_cast<const Exception*>(&error);
    const QString text = own != nullptr ? own->Message() : QString::fromLocal8Bit(error.what());
    CallReport(jsonReport).Failed(QString(), text, std::nullopt);
}

// --json among the options, for a command line that cannot be read whole.
bool AsksForJson(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument == QStringLiteral("--")) {
            return false;
        }
        if (argument == QStringLiteral("--json")) {
            return true;
        }
    }
    return false;
}

// Why the code pair from the environment cannot be used, or an empty text.
QString CodesProblem(const QString& codes) {
    if (codes.isEmpty()) {
        return {};
    }
    if (codes.size() > LongestCodePair) {
        return LinkorText::tr(
                   "%1 is %2 characters long; a code pair holds at most %3. Set it to "
                   "ACCESS;VERIFY.")
            .arg(QLatin1String(AccessVerifyVariable))
            .arg(codes.size())
            .arg(LongestCodePair);
    }
    if (!codes.contains(QLatin1Char(';'))) {
        return LinkorText::tr(
                   "%1 holds no \";\" between the access and the verify code; set it "
                   "to ACCESS;VERIFY.")
            .arg(QLatin1String(AccessVerifyVariable));
    }
    return {};
}

// Tells the user at the terminal how they were signed on; scripts without
// one get their output as before.
void ReportSignOnRoad(Terminal& terminal, const TRPCLinkor& component) {
    if (!terminal.Available()) {
        return;
    }
    QString road;
    switch (LastSignOnRoad()) {
        case SignOnRoad::CodePair:
            road = LinkorText::tr("with the access and verify codes from the environment");
            break;
        case SignOnRoad::ApplicationHandle:
            // The session says so itself, naming the user from the shared context.
            return;
        case SignOnRoad::FederatedToken:
            road = LinkorText::tr("with a federated token for %1").arg(component.FedoLogonName());
            break;
        case SignOnRoad::SignonWindow:
            road = LinkorText::tr("at the sign-on prompt");
            break;
        case SignOnRoad::None:
            return;
    }
    terminal.Write(LinkorText::tr("linkor: signed on %1.\n").arg(road));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    InstallLinkorTranslation(QLocale(), LinkorTranslationDirectories());
    const QString codes = TakeCodes();
    const QString sshPassword = TakeSecretVariable(SSHPasswordVariable);
    CliOptions options;
    std::optional<Handoff> handoff;
    QStringList arguments = app.arguments().mid(1);
    try {
        handoff = TakeHandoffArguments(arguments);
        options = ParseCommandLine(arguments, QProcessEnvironment::systemEnvironment());
    } catch (const UsageError& error) {
        CallReport(AsksForJson(arguments)).Failed(QString(), error.Message(), std::nullopt);
        return ExitCode::Usage;
    }
    jsonReport = options.json;
    const CallReport report(options.json);
    if (options.command == CliOptions::Command::Help) {
        std::fputs(qUtf8Printable(HelpText()), stdout);
        return ExitCode::Success;
    }
    if (options.command == CliOptions::Command::Version) {
        std::fputs(qUtf8Printable(VersionText()), stdout);
        return ExitCode::Success;
    }

    if (options.trace) {
        QLoggingCategory::setFilterRules(QStringLiteral("linkor.wire.debug=true"));
    }
    if (options.tls) {
        TlsSettings tls = ReadTlsMachineSettings();
        tls.enabled = true;
        if (!options.tlsCaFile.isEmpty()) {
            tls.caFile = options.tlsCaFile;
        }
        SetProcessTlsSettings(tls);
    }

    // A desktop with a token service signs on with a token when no codes are
    // given or the codes given are refused.
    const bool tokenService = InstallTokenServiceWhenConfigured();
    Terminal terminal;
    if (const QString problem = CodesProblem(codes); !problem.isEmpty()) {
        report.Failed(options.procedure, problem, std::nullopt);
        return ExitCode::SignOnNotCompleted;
    }
    if (codes.isEmpty() && !tokenService && !handoff && !terminal.Available() &&
        !options.sharedContext) {
        report.Failed(options.procedure,
                      LinkorText::tr("no terminal to sign on at and no codes given. Set %1 to "
                                     "ACCESS;VERIFY (for example "
                                     "LINKOR_ACCESS_VERIFY=\"$(cat codes-file)\"), or run linkor "
                                     "from a terminal.")
                          .arg(QLatin1String(AccessVerifyVariable)),
                      std::nullopt);
        return ExitCode::SignOnNotCompleted;
    }
    TerminalSignonUserInterface terminalUi(terminal, options.division, options.changeVerifyCode);
    HandoffSignonUserInterface handoffUi(terminal, options.division, false);
    ScopedSignonUserInterface installed(handoff ? static_cast<SignonUserInterface&>(handoffUi)
                                                : terminalUi);
    InstallApplicationErrorHandler(ReportApplicationError);

    CliSession session(options, codes);
    session.Component().SetSSHpw(sshPassword);
    if (handoff) {
        ApplyHandoff(session.Component(), *handoff);
    }
    if (options.command == CliOptions::Command::Call) {
        // A parameter the wire cannot carry is refused before connecting.
        if (const int prepared = session.PrepareCall(); prepared != ExitCode::Success) {
            return prepared;
        }
    }
    WaitNotice waitNotice([&session] {
        return ServerAddress(session.Component().Server(), session.Component().ListenerPort());
    });
    if (const int connected = session.Connect(); connected != ExitCode::Success) {
        return connected;
    }
    ReportSignOnRoad(terminal, session.Component());
    if (options.command == CliOptions::Command::Call) {
        return session.RunCall();
    }
    session.StartShell();
    app.exec();
    return session.ShellExitCode();
}
