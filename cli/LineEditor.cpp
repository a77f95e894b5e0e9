#include "linkor/cli/LineEditor.h"

#include <editline/readline.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int HistoryEntries = 1000;

// libedit's line callback carries no object pointer, so LineTyped finds the editor here.
LineEditor* current = nullptr;

}  // namespace

LineEditor::LineEditor(const QString& prompt, std::function<void(std::optional<QString>)> onLine)
    : prompt_(prompt.toLocal8Bit()),
      onLine_(std::move(onLine)),
      // The terminal as it was before line editing changed it, put back
      // when Ctrl-C ends the shell.
      restore_(STDIN_FILENO, EndingSignals::Which::Interrupt) {
    current = this;
    rl_readline_name = "linkor";
    // The whole line before the cursor is one word to complete, so that a
    // quoted procedure name with blanks completes as one.
    rl_basic_word_break_characters = "\n";
    rl_attempted_completion_function = &LineEditor::Complete;
    stifle_history(HistoryEntries);
    rl_instream = stdin;
    rl_outstream = stderr;
    rl_callback_handler_install(prompt_.constData(), &LineEditor::LineTyped);
}

LineEditor::~LineEditor() {
    rl_callback_handler_remove();
    rl_attempted_completion_function = nullptr;
    clear_history();
    restore_.PutBack();
    current = nullptr;
}

void LineEditor::ReadAvailable() {
    lineDone_ = false;
    rl_callback_read_char();
    if (lineDone_ && !finished_) {
        // libedit leaves the terminal as the finished line had it: a fresh
        // install puts editing back and shows the prompt again.
        rl_callback_handler_remove();
        rl_callback_handler_install(prompt_.constData(), &LineEditor::LineTyped);
    }
}

void LineEditor::Finish() {
    finished_ = true;
}

void LineEditor::Remember(const QString& line) {
    add_history(line.toUtf8().constData());
}

void LineEditor::SetCompletions(std::function<QStringList()> candidates) {
    candidates_ = std::move(candidates);
}

char** LineEditor::Complete(const char* text, int start, int) {
    // Never the file names libedit would offer by default.
    rl_attempted_completion_over = 1;
    if (current == nullptr || !current->candidates_ || start != 0) {
        return nullptr;
    }
    const QString typed = QString::fromUtf8(text);
    current->matches_.clear();
    for (const QString& candidate : current->candidates_()) {
        // "ZQR EX" finds "ZQR EXAMPLE ECHO STRING" quoted, as it must be typed.
        const bool quoted = candidate.startsWith(QLatin1Char('"'));
        if (candidate.startsWith(typed) ||
            (quoted && !typed.isEmpty() && candidate.mid(1).startsWith(typed))) {
            if (candidate != typed && candidate.size() < 1000) {
                current->matches_.append(candidate.toUtf8());
            }
        }
    }
    current->nextMatch_ = 0;
    if (current->matches_.isEmpty()) {
        return nullptr;
    }
    return rl_completion_matches(text, &LineEditor::NextMatch);
}

char* LineEditor::NextMatch(const char*, int) {
    if (current == nullptr || current->nextMatch_ >= current->matches_.size()) {
        return nullptr;
    }
    return strdup(current->matches_.at(current->nextMatch_++).constData());
}

void LineEditor::LineTyped(char* line) {
    std::optional<QString> typed;
    if (line != nullptr) {
        typed = QString::fromUtf8(line);
        // The line belongs to the callback, which must free it; null means end of input.
        std::free(line);
    }
    if (current != nullptr) {
        current->lineDone_ = true;
        current->onLine_(typed);
    }
}
