/*
 * Runs the linkor program as a child process and collects what it leaves behind: exit code, both
 * output streams and, if there is one, what its terminal showed. The longer Start only packs its
 * arguments into a RunAs for the other one. There the terminal is opened before the process starts
 * and its child end is released afterwards; then the input is written and closed, and the wait is
 * bounded.
 */
#include "tests/cli/LinkorRun.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <optional>

#include "tests/support/PseudoTerminal.h"

Outcome Linkor::Start(const QStringList& arguments, const QString& codes,
                      const std::vector<Reply>& replies, const QByteArray& input,
                      bool withTerminal) {
    return Start(RunAs{arguments,
                       codes,
                       replies,
                       input,
                       withTerminal ? RunAs::Terminal::Controlling : RunAs::Terminal::None,
                       {}});
}

Outcome Linkor::Start(const RunAs& how) {
    std::optional<PseudoTerminal> terminal;
    if (how.terminal != RunAs::Terminal::None) {
        terminal.emplace(how.replies);
        if (!terminal->Opened()) {
            ADD_FAILURE() << "no pseudo-terminal";
            return {};
        }
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Settings inherited from the tester's own shell would otherwise change what the program does.
    environment.remove(QStringLiteral("LINKOR_ACCESS_VERIFY"));
    environment.remove(QStringLiteral("LINKOR_SERVER"));
    environment.remove(QStringLiteral("LINKOR_PORT"));
    // Null and empty differ: null leaves the variable unset, an empty string sets it to nothing.
    if (!how.codes.isNull()) {
        environment.insert(QStringLiteral("LINKOR_ACCESS_VERIFY"), how.codes);
    }
    for (const auto& [variable, value] : how.environment) {
        if (value.isEmpty()) {
            environment.remove(variable);
        } else {
            environment.insert(variable, value);
        }
    }
    process.setProcessEnvironment(environment);
    if (terminal) {
        terminal->AttachTo(process, how.terminal == RunAs::Terminal::Whole);
    } else {
        // A new session has no controlling terminal, so the program cannot prompt at the one the
        // tests were started from.
        process.setChildProcessModifier([] { setsid(); });
    }
    process.start(QStringLiteral(LINKOR_CLI_PATH), how.arguments);
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "linkor did not start";
        return {};
    }
    if (terminal) {
        terminal->ReleaseChildEnd();
    }
    process.write(how.input);
    process.closeWriteChannel();

    Outcome run;
    const bool finished =
        AwaitFinished(process, QDeadlineTimer(30000), terminal ? &*terminal : nullptr);
    if (terminal) {
        run.terminal = terminal->Seen();
        run.terminalEchoes = terminal->Echoes();
    }
    if (!finished) {
        ADD_FAILURE() << "linkor did not finish; terminal: " << run.terminal.constData();
    }
    // A crash has no meaningful exit code, so it is reported as -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QStringList At(const Conversation& server, const QStringList& more) {
    return QStringList{"--server", "127.0.0.1", "--port", QString::number(server.Port())} + more;
}
