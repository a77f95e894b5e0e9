// A pseudo-terminal that a child program takes as its controlling terminal,
// for tests that run a program as a user at a terminal would. Not built on
// Windows.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <vector>

// What the user types once a prompt has shown.
struct TerminalAnswer {
    QByteArray prompt;
    QByteArray typed;
};

class PseudoTerminal {
  public:
    // Each answer is typed once, in order, when its prompt shows after the
    // previous one's.
    explicit PseudoTerminal(std::vector<TerminalAnswer> answers = {});
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool Opened() const { return master_ >= 0; }
    // Before the process starts: its child runs in a session of its own with
    // this terminal as its controlling terminal, and with
    // `standardStreams` as its standard input, output and error too.
    void AttachTo(QProcess& process, bool standardStreams = false);
    // Once the child has started: this side lets go of the child's end, so
    // that the terminal ends with the child.
    void ReleaseChildEnd();
    // Collects what the child wrote, and types the next answer when its
    // prompt has shown.
    void Follow();

    // Everything the child wrote to the terminal so far.
    const QByteArray& Seen() const { return seen_; }
    // Whether the terminal echoes what is typed at it.
    bool Echoes() const;

  private:
    int master_ = -1;
    int slave_ = -1;
    QByteArray slaveName_;
    std::vector<TerminalAnswer> answers_;
    size_t next_ = 0;
    qsizetype answeredUpTo_ = 0;
    QByteArray seen_;
};

// Waits until the process finishes or `deadline` passes, following its
// terminal meanwhile when it has one; a process that does not finish is
// killed. Whether it finished by itself.
bool AwaitFinished(QProcess& process, const QDeadlineTimer& deadline,
                   PseudoTerminal* terminal = nullptr);
