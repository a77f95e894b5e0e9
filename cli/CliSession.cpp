#include "linkor/cli/CliSession.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#ifdef _WIN32
#include <thread>
#endif

#include "linkor/cli/CallReport.h"
#include "linkor/cli/ConnectFailure.h"
#include "linkor/cli/ParamSyntax.h"
#include "linkor/cli/ProcedureNameHint.h"
#include "linkor/cli/ShellWords.h"
#include "linkor/cli/StandardInput.h"
#ifndef _WIN32
#include "linkor/cli/TerminalShell.h"
#endif
#include "linkor/cli/TerminalText.h"
#include "linkor/client/SharedContext.h"
#include "linkor/client/Trpcl.h"
#include "linkor/context/LocalContextorControl.h"
#include "linkor/signon/RpcSLogin.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ErrorTable.h"

namespace {

constexpr qsizetype InputChunk = 65536;
constexpr qsizetype MaxLineLength = 16 * 1024 * 1024;

QString MessageOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Exception*>(&error)) {
        return own->Message();
    }
    if (const auto* usage = dynamic_cast<const UsageError*>(&error)) {
        return usage->Message();
    }
    return QString::fromLocal8Bit(error.what());
}

}  // namespace

CliSession::CliSession(const CliOptions& options, const QString& codes)
    : options_(options),
      report_(options.json),
      secrets_(codes.split(QLatin1Char(';'), Qt::SkipEmptyParts)),
      component_(std::make_unique<TRPCLinkor>()) {
    if (options.server) {
        component_->SetServer(*options.server);
    }
    if (options.port) {
        component_->SetListenerPort(*options.port);
    }
    if (options.timeLimit) {
        component_->SetRPCTimeLimit(*options.timeLimit);
    }
    component_->LogIn()->SetDivision(options.division);
    component_->SetAccessVerifyCodes(codes);
    // linkor's own arguments are never scanned for the component's options.
    component_->SetSecureOptionArguments(options.secureOptions);
    component_->SetShowErrorMsgs(TShowErrorMsgs::semRaise);
    if (options.sharedContext) {
        JoinSharedContext();
    }
}

void CliSession::JoinSharedContext() {
    try {
        sharedContext_ = JoinDesktopContext(QStringLiteral("linkor#"));
        component_->SetContextor(sharedContext_.get());
    } catch (const EContextorError& error) {
        Fail(QStringLiteral("The desktop's shared context is not available, so linkor signs on "
                            "without it: ") +
             error.Message());
    }
}

CliSession::~CliSession() {
    component_->SetAccessVerifyCodes(QString());
}

void CliSession::Fail(const QString& text) {
    ReportFailure(text);
}

void CliSession::Hint(const QString& text) {
    if (!text.isEmpty()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(ForOutput(STDERR_FILENO, text)));
        std::fflush(stderr);
    }
}

void CliSession::FailToConnect(const QString& text) {
    Fail(ConnectFailureText(component_->Server(), component_->ListenerPort(), text,
                            options_.server.has_value() || !IsDefaultServer(component_->Server())));
}

int CliSession::Connect() {
    try {
        component_->SetConnected(true);
    } catch (const ELinkorError& error) {
        const QString text =
            component_->RPCLError().isEmpty() ? error.Message() : component_->RPCLError();
        if (error.Code() != LinkorCode::SignOnNotCompleted) {
            FailToConnect(text);
            return ExitCode::ConnectFailed;
        }
        Fail(component_->LogIn()->ErrorText() == SignonFailure::UserCancelled
                 ? QStringLiteral("the sign-on to %1 was cancelled.")
                       .arg(ServerAddress(component_->Server(), component_->ListenerPort()))
                 : text);
        return ExitCode::SignOnNotCompleted;
    } catch (const std::exception& error) {
        FailToConnect(MessageOf(error));
        return ExitCode::ConnectFailed;
    }
    if (SignedOnFromSharedContext(*component_)) {
        std::fprintf(stderr, "linkor: signed on from the shared context as %s.\n",
                     qUtf8Printable(component_->User()->Name()));
        std::fflush(stderr);
    }
    if (!options_.context.isEmpty()) {
        try {
            if (!component_->CreateContext(options_.context)) {
                Fail(QStringLiteral("The server did not create the application context \"%1\".")
                         .arg(options_.context));
                return ExitCode::CallFailed;
            }
        } catch (const std::exception& error) {
            Fail(MessageOf(error));
            return ExitCode::CallFailed;
        }
    }
    return ExitCode::Success;
}

int CliSession::Call(const QString& procedure, const QStringList& params) {
    if (!component_->Connected()) {
        // The connection was lost or given up since the last call: a new one
        // gets the sign-on and the application context of the first.
        if (const int connected = Connect(); connected != ExitCode::Success) {
            return connected;
        }
    }
    component_->Param().Clear();
    // In the shell standard input carries the calls, so @- is refused there.
    const std::function<QString()> standardInput = options_.command == CliOptions::Command::Call
                                                       ? ReadStandardInputOnce
                                                       : std::function<QString()>();
    for (int i = 0; i < params.size(); ++i) {
        ApplyParam(params.at(i), *component_->Param()[i], standardInput);
    }
    component_->SetRemoteProcedure(procedure);
    component_->SetRpcVersion(options_.rpcVersion);
    QStringList lines;
    try {
        component_->lstCall(lines);
    } catch (const ELinkorError& error) {
        report_.Failed(
            procedure,
            component_->RPCLError().isEmpty() ? error.Message() : component_->RPCLError(),
            error.Code());
        if (component_->Transport().Stalled()) {
            // Reported once: the next call connects again instead of waiting
            // on a server that stopped answering this connection.
            component_->SetConnected(false);
        }
        return ExitCode::CallFailed;
    } catch (const std::exception& error) {
        report_.Failed(procedure, MessageOf(error), std::nullopt);
        return ExitCode::CallFailed;
    }
    report_.Succeeded(procedure, lines);
    return ExitCode::Success;
}

int CliSession::RunCall() {
    int code = ExitCode::Success;
    try {
        code = Call(options_.procedure, options_.params);
        if (code == ExitCode::CallFailed) {
            Hint(ProcedureNameHint(QStringList{options_.procedure} + options_.params));
        }
    } catch (const UsageError& error) {
        Fail(error.Message());
        code = ExitCode::Usage;
    }
    component_->SetConnected(false);
    return code;
}

void CliSession::StartShell() {
#ifdef _WIN32
    // No notifier watches a console or a pipe on Windows: a thread reads
    // standard input and hands each chunk to the event loop, and lines are
    // read without editing. It is left to end with the program, since a read
    // of the console cannot be called off.
    std::thread([this] {
        for (;;) {
            char buffer[InputChunk];
            const int n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
            const QByteArray chunk = n > 0 ? QByteArray(buffer, n) : QByteArray();
            QMetaObject::invokeMethod(
                this, [this, chunk, n] { TakeInput(chunk, n <= 0); }, Qt::QueuedConnection);
            if (n <= 0) {
                return;
            }
        }
    }).detach();
#else
    input_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    if (TerminalShell::Usable()) {
        terminalShell_ = std::make_unique<TerminalShell>(
            secrets_, [this](const QString& line) { RunLine(line); }, [this] { EndShell(); });
        connect(input_.get(), &QSocketNotifier::activated, this,
                [this] { terminalShell_->ReadAvailable(); });
        return;
    }
    connect(input_.get(), &QSocketNotifier::activated, this, &CliSession::ReadInput);
#endif
    if (isatty(STDIN_FILENO)) {
        std::fprintf(stderr, "linkor> ");
        std::fflush(stderr);
    }
}

#ifndef _WIN32
void CliSession::EndShell() {
    // Told from inside the line editor's callback: the editor goes later.
    if (input_) {
        input_->setEnabled(false);
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            terminalShell_.reset();
            component_->SetConnected(false);
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}
#endif

void CliSession::ReadInput() {
    char buffer[InputChunk];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
    TakeInput(n > 0 ? QByteArray(buffer, n) : QByteArray(), n <= 0);
}

void CliSession::TakeInput(const QByteArray& chunk, bool ended) {
    pending_.append(chunk);
    if (input_) {
        input_->setEnabled(false);
    }
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        const QString line = QString::fromUtf8(pending_.left(end));
        pending_.remove(0, end + 1);
        RunLine(line);
    }
    if (pending_.size() > MaxLineLength) {
        Fail(QStringLiteral("An input line is longer than 16 MiB; it is skipped."));
        pending_.clear();
        shellExitCode_ = ExitCode::CallFailed;
    }
    if (ended) {
        if (!pending_.isEmpty()) {
            RunLine(QString::fromUtf8(pending_));
            pending_.clear();
        }
        component_->SetConnected(false);
        QCoreApplication::quit();
        return;
    }
    if (input_) {
        input_->setEnabled(true);
    }
    if (isatty(STDIN_FILENO)) {
        std::fprintf(stderr, "linkor> ");
        std::fflush(stderr);
    }
}

void CliSession::RunLine(const QString& line) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) {
        return;
    }
    QStringList words;
    try {
        words = SplitShellWords(trimmed);
        if (Call(words.first(), words.mid(1)) != ExitCode::Success) {
            shellExitCode_ = ExitCode::CallFailed;
            if (!trimmed.startsWith(QLatin1Char('"')) && !trimmed.startsWith(QLatin1Char('\''))) {
                Hint(ProcedureNameHint(words));
            }
        }
    } catch (const UsageError& error) {
        report_.Failed(words.value(0), error.Message(), std::nullopt);
        shellExitCode_ = ExitCode::CallFailed;
    }
}
