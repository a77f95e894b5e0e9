/*
 * Opens a pseudo-terminal pair, hands its slave side to a child process and plays the user at the
 * master side. AttachTo comes before the process starts and ReleaseChildEnd after it;
 * AwaitFinished then alternates short waits with Follow, which drains the output into one buffer
 * and types the next scripted answer. When the pair cannot be opened, both descriptors stay at -1
 * and Follow does nothing.
 */
#include "tests/support/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <utility>

namespace {

constexpr int KillLimitMs = 5000;
constexpr int FollowSliceMs = 20;

}  // namespace

PseudoTerminal::PseudoTerminal(std::vector<TerminalAnswer> answers) : answers_(std::move(answers)) {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = -1;
        slave_ = -1;
        return;
    }
    slaveName_ = name;
}

PseudoTerminal::~PseudoTerminal() {
    ReleaseChildEnd();
    if (master_ >= 0) {
        ::close(master_);
    }
}

void PseudoTerminal::AttachTo(QProcess& process, bool standardStreams) {
    // The modifier runs in the child between fork and exec, so it holds its own copy of the name
    // and makes plain system calls.
    process.setChildProcessModifier([name = slaveName_, standardStreams] {
        setsid();
        // The first terminal a session leader opens becomes its controlling one.
        const int fd = ::open(name.constData(), O_RDWR);
        if (fd < 0) {
            return;
        }
        if (standardStreams) {
            for (int standard = 0; standard < 3; ++standard) {
                ::dup2(fd, standard);
            }
        }
        if (fd > 2) {
            ::close(fd);
        }
    });
}

void PseudoTerminal::ReleaseChildEnd() {
    if (slave_ >= 0) {
        ::close(slave_);
        slave_ = -1;
    }
}

void PseudoTerminal::Follow() {
    if (master_ < 0) {
        return;
    }
    pollfd ready{master_, POLLIN, 0};
    while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        seen_.append(buffer, n);
    }
    if (next_ < answers_.size()) {
        const TerminalAnswer& answer = answers_[next_];
        // The search starts behind the previous match, so two equal prompts must show twice: a
        // 9-byte prompt found at 10 moves the next search to 19.
        const qsizetype at = seen_.indexOf(answer.prompt, answeredUpTo_);
        if (at >= 0) {
            answeredUpTo_ = at + answer.prompt.size();
            const QByteArray typed = answer.typed + '\n';
            (void)!::write(master_, typed.constData(), static_cast<size_t>(typed.size()));
            ++next_;
        }
    }
}

bool PseudoTerminal::Echoes() const {
    termios settings{};
    return master_ >= 0 && tcgetattr(master_, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
}

bool AwaitFinished(QProcess& process, const QDeadlineTimer& deadline, PseudoTerminal* terminal) {
    // Short slices keep the master drained, so that a child with much output does not block on a
    // full terminal.
    while (!process.waitForFinished(FollowSliceMs) && !deadline.hasExpired()) {
        if (terminal != nullptr) {
            terminal->Follow();
        }
    }
    if (terminal != nullptr) {
        terminal->Follow();
    }
    if (process.state() == QProcess::NotRunning) {
        return true;
    }
    process.kill();
    process.waitForFinished(KillLimitMs);
    return false;
}
