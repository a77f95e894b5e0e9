#include "linkor/cli/Terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <cstdio>
#include <iterator>

namespace {

constexpr qsizetype MaxLineLength = 4096;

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

// The terminal settings to put back if a signal ends the program while
// echo is off, so that Ctrl-C at a hidden prompt leaves a usable terminal.
termios echoingSettings{};
volatile sig_atomic_t hiddenPromptFd = -1;
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RestoreEchoAndEnd(int signalNumber) {
    if (hiddenPromptFd >= 0) {
        tcsetattr(hiddenPromptFd, TCSANOW, &echoingSettings);
    }
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// Echo off for the lifetime of the object; put back also when reading fails
// or a signal ends the program.
class EchoOff {
  public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) != 0) {
            return;
        }
        echoingSettings = saved_;
        hiddenPromptFd = fd_;
        struct sigaction restore {};
        restore.sa_handler = RestoreEchoAndEnd;
        sigemptyset(&restore.sa_mask);
        for (std::size_t i = 0; i < std::size(EndingSignals); ++i) {
            sigaction(EndingSignals[i], &restore, &previous_[i]);
        }
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_) {
            tcsetattr(fd_, TCSAFLUSH, &saved_);
        }
        if (hiddenPromptFd == fd_) {
            for (std::size_t i = 0; i < std::size(EndingSignals); ++i) {
                sigaction(EndingSignals[i], &previous_[i], nullptr);
            }
            hiddenPromptFd = -1;
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    int fd_;
    termios saved_{};
    bool active_ = false;
    struct sigaction previous_[std::size(EndingSignals)]{};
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
        if (c != '\r' && line.size() < MaxLineLength) {
            line += c;
        }
    }
    return QString::fromLocal8Bit(line);
}
