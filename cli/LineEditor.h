#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "linkor/cli/EndingSignals.h"

// Line editing for linkor shell on a terminal, through libedit: the arrows
// move in the line and through the history, Ctrl-R searches it. Characters
// are fed one read at a time from the event loop (ReadAvailable when
// standard input is readable), so keep-alive pulses keep going while the
// user types. The prompt and the echo go to standard error. One at a time:
// libedit's line state is global.
class LineEditor {
  public:
    // `onLine` gets each line typed, or nothing at end of input (Ctrl-D).
    LineEditor(const QString& prompt, std::function<void(std::optional<QString>)> onLine);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    void ReadAvailable();
    // No prompt after the line being handled: the user is done.
    void Finish();
    // Into the in-memory history (what the arrows and Ctrl-R reach).
    void Remember(const QString& line);
    // What Tab offers for the first word of a line, as it is to be typed.
    void SetCompletions(std::function<QStringList()> candidates);

  private:
    static void LineTyped(char* line);
    static char** Complete(const char* text, int start, int end);
    static char* NextMatch(const char* text, int state);

    QByteArray prompt_;
    std::function<void(std::optional<QString>)> onLine_;
    std::function<QStringList()> candidates_;
    QList<QByteArray> matches_;
    qsizetype nextMatch_ = 0;
    bool lineDone_ = false;
    bool finished_ = false;
    EndingSignals::RestoreOnEnd restore_;
};
