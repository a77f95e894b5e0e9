#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The history of linkor shell on a terminal: one line per entry in
// $XDG_STATE_HOME/linkor/history (~/.local/state/linkor/history), readable by
// its owner only. A line that holds codes is never kept: a call of a
// procedure that carries codes, tokens or secrets, a word shaped like
// ACCESS;VERIFY, a code of this session, or (as in shells) a line that
// starts with a blank.
class ShellHistory {
  public:
    // Empty when neither XDG_STATE_HOME nor HOME gives a directory.
    static QString DefaultPath(const QProcessEnvironment& environment);

    // `secrets`: texts no kept line may contain (the session's codes).
    ShellHistory(const QString& path, const QStringList& secrets);

    const QString& Path() const { return path_; }
    bool Keeps(const QString& line) const;
    // The latest entries, oldest first; a file grown far past that is cut.
    QStringList Load();
    // Appends the line when it is kept; false when the file cannot be
    // written (said once on standard error).
    bool Append(const QString& line);

    static constexpr qsizetype MaxEntries = 1000;

  private:
    void Complain(const QString& why);

    QString path_;
    QStringList secrets_;
    bool complained_ = false;
};
