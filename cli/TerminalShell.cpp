/*
 * Runs the interactive prompt: the editor hands each entered line to Typed, which answers the
 * built-ins itself and passes the rest to the run callback. A line the history keeps goes three
 * ways: to the editor's recall, to the stored history and to the names Tab offers. The constructor
 * fills the recall and the Tab names from the stored history in the same way. Once the shell has
 * ended, Typed ignores further lines.
 */
#include "linkor/cli/TerminalShell.h"

#include <unistd.h>

#include <QProcessEnvironment>
#include <cstdio>

#include "linkor/cli/CommandLine.h"
#include "linkor/cli/LinkorText.h"
#include "linkor/cli/ShellWords.h"

namespace {

const QStringList BuiltIns = {QStringLiteral("help"), QStringLiteral("quit"),
                              QStringLiteral("exit")};
constexpr qsizetype MaxCompletedProcedures = 500;

}  // namespace

bool TerminalShell::Usable() {
    // Standard output is not tested, so results can go to a pipe or a file while lines are still
    // edited at the terminal.
    return isatty(STDIN_FILENO) != 0 && isatty(STDERR_FILENO) != 0;
}

TerminalShell::TerminalShell(const QStringList& secrets, std::function<void(const QString&)> run,
                             std::function<void()> end)
    : history_(ShellHistory::DefaultPath(QProcessEnvironment::systemEnvironment()), secrets),
      editor_(QStringLiteral("linkor> "),
              [this](const std::optional<QString>& line) { Typed(line); }),
      run_(std::move(run)),
      end_(std::move(end)) {
    for (const QString& line : history_.Load()) {
        editor_.Remember(line);
        NoteProcedure(line);
    }
    editor_.SetCompletions([this] { return Completions(); });
}

void TerminalShell::NoteProcedure(const QString& line) {
    QStringList words;
    try {
        words = SplitShellWords(line.trimmed());
    } catch (const UsageError&) {
        return;
    }
    if (words.isEmpty() || words.first().isEmpty()) {
        return;
    }
    const QString& name = words.first();
    // Names that would need escapes inside double quotes are left out.
    for (const QChar c : QStringLiteral("\"\\$`")) {
        if (name.contains(c)) {
            return;
        }
    }
    const bool plain = !name.contains(QLatin1Char(' ')) && !name.contains(QLatin1Char('\''));
    // ZQR EXAMPLE ECHO STRING is listed with double quotes around it, a name without blank or
    // apostrophe as it is, so that the completed text splits back into one word.
    const QString typed = plain ? name : QLatin1Char('"') + name + QLatin1Char('"');
    // Removing the name before putting it in front keeps it listed once, latest use first. A call
    // adds at most one entry, so dropping one holds the limit.
    procedures_.removeAll(typed);
    procedures_.prepend(typed);
    if (procedures_.size() > MaxCompletedProcedures) {
        procedures_.removeLast();
    }
}

QStringList TerminalShell::Completions() const {
    return BuiltIns + procedures_;
}

QString TerminalShell::HelpText(const QString& historyPath) {
    return LinkorText::tr(
               "Type a remote procedure and its parameters, split into words as a shell splits "
               "them;\n"
               "a procedure name with blanks is quoted:\n"
               "  \"ZQR EXAMPLE ECHO STRING\" Hello\n"
               "The parameter forms are those of linkor call (see linkor --help).\n"
               "  help        this text\n"
               "  quit, exit  end the shell (Ctrl-D too; Ctrl-C at the prompt ends it at once)\n"
               "Ctrl-C while a call waits cancels that call.\n"
               "The arrows walk the line and the history, Ctrl-R searches the history;\n"
               "Tab completes the built-ins and the procedures used before.\n"
               "History: %1\n"
               "(never a line that holds codes, nor one that starts with a blank)\n")
        .arg(historyPath.isEmpty() ? LinkorText::tr("not kept (no XDG_STATE_HOME or HOME)")
                                   : historyPath);
}

void TerminalShell::Typed(const std::optional<QString>& line) {
    if (ended_) {
        return;
    }
    const QString word = line ? line->trimmed() : QString();
    if (!line || word == QStringLiteral("quit") || word == QStringLiteral("exit")) {
        if (!line) {
            std::fputs("\n", stderr);
        }
        // Set before the two calls below, so that a line arriving during or after them is dropped
        // and end_ runs once.
        ended_ = true;
        editor_.Finish();
        end_();
        return;
    }
    if (word == QStringLiteral("help")) {
        std::fputs(qUtf8Printable(HelpText(history_.Path())), stderr);
        return;
    }
    // The untrimmed line is tested, since a leading blank keeps it out of the history. It is
    // recorded before the call runs, so a line whose call fails can still be recalled.
    if (history_.Keeps(*line)) {
        editor_.Remember(*line);
        history_.Append(*line);
        NoteProcedure(*line);
    }
    run_(*line);
}
