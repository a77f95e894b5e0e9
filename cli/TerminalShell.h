#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "linkor/cli/LineEditor.h"
#include "linkor/cli/ShellHistory.h"

// linkor shell when a user types at it: line editing and history, and the
// built-ins help, quit and exit; Tab completes those and the procedures
// named before (in the history or this session). Ctrl-D ends it as end of
// input does; Ctrl-C at the prompt ends it with 130, the terminal's settings
// put back (during a call it cancels the call instead).
class TerminalShell {
  public:
    // Standard input and standard error are a terminal.
    static bool Usable();

    // `secrets`: texts a kept history line may not hold. `run` makes the
    // call of a line; `end` is told once that the user is done.
    TerminalShell(const QStringList& secrets, std::function<void(const QString&)> run,
                  std::function<void()> end);

    void ReadAvailable() { editor_.ReadAvailable(); }

    static QString HelpText(const QString& historyPath);

  private:
    void Typed(const std::optional<QString>& line);
    // The line's procedure among what Tab offers.
    void NoteProcedure(const QString& line);
    QStringList Completions() const;

    ShellHistory history_;
    LineEditor editor_;
    std::function<void(const QString&)> run_;
    std::function<void()> end_;
    bool ended_ = false;
    QStringList procedures_;  // as typed: quoted when the name holds a blank
};
