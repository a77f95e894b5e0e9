/*
 * Talks to the user through the controlling terminal, even when standard input and output are
 * redirected. ReadLine writes the prompt, switches echo off through EchoOff if asked, and collects
 * bytes up to the newline.
 */
#include "linkor/cli/Terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <cstdio>

#include "linkor/cli/EndingSignals.h"

namespace {

constexpr qsizetype MaxLineLength = 4096;

// A write may take only part of the bytes, so it goes on from there; on an error the rest is
// dropped silently.
void WriteAll(int fd, const QByteArray& bytes) {
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + at, static_cast<size_t>(bytes.size() - at));
        if (n <= 0) {
            return;
        }
        at += n;
    }
}

// Echo off for the lifetime of the object; put back also when reading fails
// or a signal ends the program, so that Ctrl-C at a hidden prompt leaves a
// usable terminal.
class EchoOff {
  public:
    // restore_ is set up before the body runs, while echo is still as the user had it.
    explicit EchoOff(int fd) : fd_(fd), restore_(fd, EndingSignals::Which::AllEnding) {
        if (tcgetattr(fd_, &saved_) != 0) {
            return;
        }
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // Still echoes the newline, so output after a hidden entry starts on its own line.
        quiet.c_lflag |= ECHONL;
        // TCSAFLUSH also discards input typed but not yet read. When the change fails, active_
        // stays false and the destructor leaves the terminal alone.
        active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_) {
            tcsetattr(fd_, TCSAFLUSH, &saved_);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    int fd_;
    EndingSignals::RestoreOnEnd restore_;
    termios saved_{};
    bool active_ = false;
};

}  // namespace

Terminal::Terminal() : fd_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}

Terminal::~Terminal() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void Terminal::Write(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    WriteAll(fd_ >= 0 ? fd_ : STDERR_FILENO, bytes);
}

std::optional<QString> Terminal::ReadLine(const QString& prompt, bool echo) {
    if (fd_ < 0) {
        return std::nullopt;
    }
    Write(prompt);
    // Lives in this scope, so each return below puts the echo back.
    std::optional<EchoOff> quiet;
    if (!echo) {
        quiet.emplace(fd_);
    }
    QByteArray line;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd_, &c, 1);
        if (n <= 0) {
            return std::nullopt;
        }
        if (c == '\n') {
            break;
        }
        // Characters past the limit are read but dropped, so they do not spill into the next
        // prompt.
        if (c != '\r' && line.size() < MaxLineLength) {
            line += c;
        }
    }
    return QString::fromLocal8Bit(line);
}
