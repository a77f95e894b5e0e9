/*
 * Runs procedure calls against a server, either one call from the command line or one per line of
 * standard input. A single call goes through PrepareCall and then RunCall; the shell starts with
 * StartShell, and its input reaches RunLine through TakeInput or the line editor. Both ways meet
 * in StageParams, which fills staged_, and in Send, which connects when needed, copies the staged
 * parameters into the component and waits in a nested event loop. That loop is why the input
 * notifier is switched off while lines run. Failures become exit codes; the shell keeps its own in
 * shellExitCode_.
 */
#include "linkor/cli/CliSession.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#ifdef _WIN32
#include <thread>
#endif

#include "linkor/cli/CallReport.h"
#include "linkor/cli/ConnectFailure.h"
#include "linkor/cli/EndingSignals.h"
#include "linkor/cli/LinkorText.h"
#include "linkor/cli/ParamLimit.h"
#include "linkor/cli/ParamSyntax.h"
#include "linkor/cli/ProcedureNameHint.h"
#include "linkor/cli/ShellWords.h"
#include "linkor/cli/StandardInput.h"
#ifndef _WIN32
#include "linkor/cli/TerminalShell.h"
#endif
#include "linkor/cli/TerminalText.h"
#include "linkor/client/SharedContext.h"
#include "linkor/client/TRPCLinkorReply.h"
#include "linkor/client/Trpcl.h"
#include "linkor/context/TContextorControl.h"
#include "linkor/signon/RpcSLogin.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/ServerProcedures.h"

namespace {

// The most taken by one read, not a limit on a line: a longer line arrives in several chunks and
// is put together in pending_.
constexpr qsizetype InputChunk = 65536;
// A call that takes longer says what it waits for.
constexpr auto NoticeDelay = std::chrono::seconds(1);
// Compared with the size of pending_, so it counts UTF-8 bytes, not characters.
constexpr qsizetype MaxLineLength = 16 * 1024 * 1024;

// The program's own exception types carry their text as a QString and are tried first; what() is
// the fallback and is read in the local 8-bit encoding.
QString MessageOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Exception*>(&error)) {
        return own->Message();
    }
    if (const auto* usage = dynamic_cast<const UsageError*>(&error)) {
        return usage->Message();
    }
    return QString::fromLocal8Bit(error.what());
}

// Line `index` of a reply's text, whose lines end in CR LF.
QString ReplyLine(const QString& text, qsizetype index) {
    // value() gives an empty string when the reply has fewer lines, so short or odd replies need
    // no check by the caller.
    return text.split(QStringLiteral("\r\n")).value(index);
}

}  // namespace

// Options that were not given leave the component's own server, port and time limit in place. The
// signal handlers are connected before any connection is made, because they collect what the
// sign-on's calls report. Splitting "one;two;" gives secrets_ two entries, as empty parts are
// dropped.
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
    connect(component_.get(), &TRPCLinkor::callFinished, this, [this](const QString& text) {
        // The server's own reason for refusing the codes, which the sign-on
        // keeps only as "Invalid Access/Verify Codes".
        if (component_->RemoteProcedure() == ServerProcedure::AvCode &&
            ReplyLine(text, 0) == QStringLiteral("0")) {
            // Index 3 is the fourth line of the reply; a first line of "0" marks the refusal.
            refusalReason_ = ReplyLine(text, 3).trimmed();
        }
    });
    connect(component_.get(), &TRPCLinkor::failed, this, [this](const QString& text) {
        if (component_->RemoteProcedure() == ServerProcedure::GetUserInfo) {
            // Only collected here: Connect shows these as warnings once the sign-on has succeeded.
            informationFailures_.append(text);
        }
    });
    // Queued, so that PulseFailed closes the connection from the event loop and not in the middle
    // of the component's own signal.
    connect(component_.get(), &TRPCLinkor::pulseError, this, &CliSession::PulseFailed,
            Qt::QueuedConnection);
    if (options.sharedContext) {
        JoinSharedContext();
    }
}

// Failing to join is reported but does not end the session: the exception stops here, and the
// sign-on goes on without the shared context.
void CliSession::JoinSharedContext() {
    try {
        sharedContext_ = JoinDesktopContext(QStringLiteral("linkor#"));
        component_->SetContextor(sharedContext_.get());
    } catch (const EContextorError& error) {
        Fail(LinkorText::tr("The desktop's shared context is not available, so linkor signs on "
                            "without it: ") +
             error.Message());
    }
}

CliSession::~CliSession() {
    // The body runs before the members are destroyed, so component_ is still there to have its
    // codes cleared.
    component_->SetAccessVerifyCodes(QString());
}

void CliSession::Fail(const QString& text, std::optional<int> code) {
    // Only a single call has a fixed procedure to name. In the shell the name stays a null string,
    // which the JSON report shows as null.
    const QString procedure =
        options_.command == CliOptions::Command::Call ? options_.procedure : QString();
    report_.Failed(procedure, text, code);
}

void CliSession::PulseFailed() {
    // The pulse's failure was reported where it happened; the next line
    // connects again instead of reporting the same stall a second time.
    if (component_->Connected()) {
        component_->SetConnected(false);
    }
}

// Empty text prints nothing, so callers can pass on the result of a hint function unchecked.
// Standard error keeps hints out of the results a script reads.
void CliSession::Hint(const QString& text) {
    if (!text.isEmpty()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(ForOutput(STDERR_FILENO, text)));
        std::fflush(stderr);
    }
}

// A code of 0 is turned into no code at all. An empty optional also compares unequal to 0 and so
// passes through, still empty.
void CliSession::FailToConnect(const QString& text, std::optional<int> code) {
    Fail(ConnectFailureText(component_->Server(), component_->ListenerPort(), text,
                            options_.server.has_value() || !IsDefaultServer(component_->Server())) +
             TlsHint(text, options_.tls, !options_.tlsCaFile.isEmpty()),
         code != 0 ? code : std::nullopt);
}

// Tells three cases apart by the login's error text: cancelled by the user, no reason given, and a
// reason given. All of them return the same exit code and differ only in the message.
int CliSession::SignOnFailure() {
    const QString where = ServerAddress(component_->Server(), component_->ListenerPort());
    const QString reason = component_->LogIn()->ErrorText();
    if (reason == SignonFailure::UserCancelled) {
        Fail(LinkorText::tr("the sign-on to %1 was cancelled.").arg(where),
             LinkorCode::SignOnNotCompleted);
        return ExitCode::SignOnNotCompleted;
    }
    if (reason.isEmpty()) {
        Fail(LinkorText::tr("Sign-on was not completed at %1.").arg(where),
             LinkorCode::SignOnNotCompleted);
        return ExitCode::SignOnNotCompleted;
    }
    QString shown = reason;
    // The server's own reason, caught by the handler in the constructor, is added only when it
    // says something other than the text already shown.
    if (!refusalReason_.isEmpty() && refusalReason_ != reason) {
        shown += LinkorText::tr(" (the server said: %1)").arg(refusalReason_);
    }
    Fail(LinkorText::tr("Sign-on was not completed. %1 answered: %2").arg(where, shown),
         LinkorCode::SignOnNotCompleted);
    return ExitCode::SignOnNotCompleted;
}

// Signs on, then creates the application context if one was asked for. Send calls this again after
// a lost connection, so both steps are repeated for the new one. The result is an exit code:
// ConnectFailed or SignOnNotCompleted before the connection stands, CallFailed when the context is
// the problem.
int CliSession::Connect() {
    // Both are filled by signal handlers during SetConnected; what an earlier attempt left would
    // be reported again for this one.
    refusalReason_.clear();
    informationFailures_.clear();
    try {
        component_->SetConnected(true);
    } catch (const ELinkorError& error) {
        if (error.Code() == LinkorCode::SignOnNotCompleted) {
            return SignOnFailure();
        }
        FailToConnect(component_->RPCLError().isEmpty() ? error.Message() : component_->RPCLError(),
                      error.Code());
        return ExitCode::ConnectFailed;
    } catch (const std::exception& error) {
        FailToConnect(MessageOf(error), std::nullopt);
        return ExitCode::ConnectFailed;
    }
    // Missing user details do not undo the sign-on, so they are shown as warnings and the method
    // carries on.
    for (const QString& failure : informationFailures_) {
        Hint(LinkorText::tr("linkor: warning: the server's details of the signed-on user (\"%1\") "
                            "could not be read, so the user is known by number only: %2")
                 .arg(ServerProcedure::GetUserInfo, ForOutput(STDERR_FILENO, failure)));
    }
    if (SignedOnFromSharedContext(*component_)) {
        std::fputs(
            qUtf8Printable(LinkorText::tr("linkor: signed on from the shared context as %1.\n")
                               .arg(component_->User()->Name())),
            stderr);
        std::fflush(stderr);
    }
    if (!options_.context.isEmpty()) {
        try {
            // A refusal can come as a false result or as an exception; both end in CallFailed.
            if (!component_->CreateContext(options_.context)) {
                Fail(LinkorText::tr("The server did not create the application context \"%1\": "
                                    "check the name given with --context (letters and blanks as "
                                    "the server has them) and that this user may use it.")
                         .arg(options_.context));
                return ExitCode::CallFailed;
            }
        } catch (const ELinkorError& error) {
            Fail(component_->RPCLError().isEmpty() ? error.Message() : component_->RPCLError(),
                 error.Code() != 0 ? std::optional<int>(error.Code()) : std::nullopt);
            return ExitCode::CallFailed;
        } catch (const std::exception& error) {
            Fail(MessageOf(error));
            return ExitCode::CallFailed;
        }
    }
    return ExitCode::Success;
}

// Clearing first keeps parameters of the previous line out of this call. The first bad parameter
// throws UsageError, and since this happens before Send, a line with a mistake sends nothing.
void CliSession::StageParams(const QStringList& params) {
    staged_.Clear();
    // In the shell standard input carries the calls, so @- is refused there.
    const std::function<QString()> standardInput = options_.command == CliOptions::Command::Call
                                                       ? ReadStandardInputOnce
                                                       : std::function<QString()>();
    for (int i = 0; i < params.size(); ++i) {
        ApplyParam(params.at(i), *staged_[i], standardInput);
        if (const QString problem = ParamLengthProblem(i, *staged_[i]); !problem.isEmpty()) {
            throw UsageError(problem);
        }
    }
}

// RunCall sends whatever is staged and stages nothing itself, so this has to succeed first. It
// does not touch the component, so a mistake in the parameters is found without a connection.
int CliSession::PrepareCall() {
    try {
        StageParams(options_.params);
    } catch (const UsageError& error) {
        Fail(error.Message());
        return ExitCode::Usage;
    }
    return ExitCode::Success;
}

int CliSession::Send(const QString& procedure) {
    if (!component_->Connected()) {
        // The connection was lost or given up since the last call: a new one
        // gets the sign-on and the application context of the first.
        if (const int connected = Connect(); connected != ExitCode::Success) {
            return connected;
        }
    }
    // Set after Connect, because the sign-on's calls go through the same component and change its
    // remote procedure; staged_ keeps the parameters apart until then.
    component_->Param().Assign(staged_);
    component_->SetRemoteProcedure(procedure);
    component_->SetRpcVersion(options_.rpcVersion);
    const std::unique_ptr<TRPCLinkorReply> reply(
        component_->asyncCall(options_.timeLimit.value_or(0)));
    const bool interrupted = AwaitReply(*reply);
    // The error text decides, not the interrupt: a call that was interrupted but has no error text
    // still counts as a success.
    if (!reply->ErrorText().isEmpty()) {
        const QString& text = reply->ErrorText();
        report_.Failed(
            procedure, text,
            reply->ErrorCode() != 0 ? std::optional<int>(reply->ErrorCode()) : std::nullopt);
        // Returns before the hint and the stall check, as the user ended this call on purpose.
        if (interrupted) {
            return EndingSignals::InterruptedExit;
        }
        if (options_.context.isEmpty() &&
            text.contains(QStringLiteral("context"), Qt::CaseInsensitive)) {
            Hint(
                LinkorText::tr("hint: a procedure that belongs to an application context is "
                               "called after --context NAME creates that context."));
        }
        if (component_->Stalled()) {
            // Reported once: the next call connects again instead of waiting
            // on a server that stopped answering this connection.
            component_->SetConnected(false);
        }
        return ExitCode::CallFailed;
    }
    report_.Succeeded(procedure, reply->Results());
    return ExitCode::Success;
}

// Blocks the caller but not the program: a nested event loop runs until the reply finishes or
// fails. Returns true when Ctrl-C aborted the call; the outcome itself stays in the reply.
bool CliSession::AwaitReply(TRPCLinkorReply& reply) {
    bool interrupted = false;
    QEventLoop loop;
    connect(&reply, &TRPCLinkorReply::finished, &loop, &QEventLoop::quit);
    connect(&reply, &TRPCLinkorReply::failed, &loop, &QEventLoop::quit);
    // Ctrl-C cancels this call alone; the shell's prompt comes back.
    const EndingSignals::InterruptToEventLoop ctrlC([&reply, &interrupted] {
        interrupted = true;
        reply.abort();
    });
    QTimer notice;
    notice.setSingleShot(true);
    connect(&notice, &QTimer::timeout, this, [this] {
        const QString line =
            LinkorText::tr("waiting for %1 ... (Ctrl-C to stop)\n")
                .arg(ServerAddress(component_->Server(), component_->ListenerPort()));
        std::fputs(qPrintable(line), stderr);
    });
    // The notice is for someone watching; with standard error redirected, the timer is never
    // started.
    if (isatty(STDERR_FILENO) != 0) {
        notice.start(NoticeDelay);
    }
    // Lines typed meanwhile wait for the prompt.
    const bool reading = input_ && input_->isEnabled();
    // The earlier state is remembered, not assumed: TakeInput has already disabled the notifier
    // when it runs a line, and switching it on here would let input back in too early.
    if (reading) {
        input_->setEnabled(false);
    }
    // A reply that is already finished has sent its signal before the loop was connected, so
    // exec() would wait for a quit that never comes.
    if (!reply.isFinished()) {
        loop.exec();
    }
    if (reading) {
        input_->setEnabled(true);
    }
    if (interrupted) {
        std::fputs("\n", stderr);
    }
    return interrupted;
}

int CliSession::RunCall() {
    const int code = Send(options_.procedure);
    // An interrupt, a failed connection or a failed sign-on has its own exit code and says nothing
    // about the procedure's name, so no hint follows.
    if (code == ExitCode::CallFailed) {
        Hint(ProcedureNameHint(QStringList{options_.procedure} + options_.params));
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
            // End of input and a read error look the same here: both give n <= 0, which sends an
            // empty last chunk marked as the end and finishes the thread.
            const int n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
            const QByteArray chunk = n > 0 ? QByteArray(buffer, n) : QByteArray();
            // The queued call moves the work to this object's thread. The lambda holds its own
            // copy of the chunk, as buffer is used again for the next read.
            QMetaObject::invokeMethod(
                this, [this, chunk, n] { TakeInput(chunk, n <= 0); }, Qt::QueuedConnection);
            if (n <= 0) {
                return;
            }
        }
    }).detach();
#else
    input_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    // With the line editor, the notifier feeds the editor, which hands over complete lines.
    // Otherwise the notifier feeds ReadInput, and the prompt is printed by this class.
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
        // Switched off at once, so no more input reaches the editor before the queued step removes
        // it.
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

// One read for each activation; a result of 0 or less is passed on as the end of input.
void CliSession::ReadInput() {
    char buffer[InputChunk];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
    TakeInput(n > 0 ? QByteArray(buffer, n) : QByteArray(), n <= 0);
}

// Chunks need not match lines. After "A\nB" the line "A" runs and "B" waits in pending_; a
// following "C\n" completes it, and "BC" runs.
void CliSession::TakeInput(const QByteArray& chunk, bool ended) {
    pending_.append(chunk);
    if (input_) {
        // RunLine can enter a nested event loop, where an active notifier would call back into
        // this method halfway through pending_.
        input_->setEnabled(false);
    }
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        // Decoded only once the line is complete, so a UTF-8 character split between two chunks
        // stays whole.
        const QString line = QString::fromUtf8(pending_.left(end));
        // Taken out before the line runs, so pending_ holds only input that has not been handled
        // yet.
        pending_.remove(0, end + 1);
        RunLine(line);
    }
    // Checked after the complete lines are gone, so only an unfinished line counts towards the
    // limit.
    if (pending_.size() > MaxLineLength) {
        Fail(LinkorText::tr("An input line is longer than 16 MiB; it is skipped."));
        pending_.clear();
        shellExitCode_ = ExitCode::CallFailed;
    }
    if (ended) {
        // A last line without a line feed is still run.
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

// Blank lines and lines starting with "#" are skipped. The first word is the procedure, the others
// its parameters. A line that fails is reported and does not end the shell.
void CliSession::RunLine(const QString& line) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) {
        return;
    }
    QStringList words;
    try {
        words = SplitShellWords(trimmed);
        StageParams(words.mid(1));
        const int sent = Send(words.first());
        if (sent != ExitCode::Success) {
            // Each kind of failure is recorded as CallFailed, and a later line that succeeds does
            // not reset it.
            shellExitCode_ = ExitCode::CallFailed;
            // The user stopped it: the procedure's name is not in question.
            if (sent != EndingSignals::InterruptedExit && !trimmed.startsWith(QLatin1Char('"')) &&
                !trimmed.startsWith(QLatin1Char('\''))) {
                Hint(ProcedureNameHint(words));
            }
        }
    } catch (const UsageError& error) {
        // Reported directly because Fail names no procedure in the shell. If splitting the line
        // threw, words is still empty and value(0) gives a null name.
        report_.Failed(words.value(0), error.Message(), std::nullopt);
        shellExitCode_ = ExitCode::CallFailed;
    }
}
