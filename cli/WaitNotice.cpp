#include "linkor/cli/WaitNotice.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <termios.h>
#endif
#include <unistd.h>

#include <chrono>

#include "linkor/base/WaitCursor.h"

namespace {

constexpr auto NoticeDelay = std::chrono::seconds(1);
constexpr int InterruptedExit = 130;

#ifdef _WIN32
// What the Ctrl-C handler puts back; set before the handler is installed.
DWORD consoleMode = 0;
bool consoleSaved = false;

BOOL WINAPI EndTheWait(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    if (consoleSaved) {
        SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), consoleMode);
    }
    const char newline = '\n';
    (void)!::write(STDERR_FILENO, &newline, 1);
    _exit(InterruptedExit);
}

void CatchInterrupt() {
    consoleSaved = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &consoleMode) != 0;
    SetConsoleCtrlHandler(EndTheWait, TRUE);
}

void ReleaseInterrupt() {
    SetConsoleCtrlHandler(EndTheWait, FALSE);
}
#else
// What the interrupt handler puts back; set before the handler is installed.
termios terminalSettings{};
volatile sig_atomic_t terminalSaved = 0;
struct sigaction previousInterrupt {};

extern "C" void EndTheWait(int) {
    if (terminalSaved != 0) {
        tcsetattr(STDIN_FILENO, TCSANOW, &terminalSettings);
    }
    const char newline = '\n';
    (void)!::write(STDERR_FILENO, &newline, 1);
    _exit(InterruptedExit);
}

void CatchInterrupt() {
    terminalSaved = tcgetattr(STDIN_FILENO, &terminalSettings) == 0 ? 1 : 0;
    struct sigaction interrupt {};
    interrupt.sa_handler = EndTheWait;
    sigemptyset(&interrupt.sa_mask);
    sigaction(SIGINT, &interrupt, &previousInterrupt);
}

void ReleaseInterrupt() {
    sigaction(SIGINT, &previousInterrupt, nullptr);
}
#endif

}  // namespace

WaitNotice::WaitNotice(std::function<QString()> where)
    : where_(std::move(where)), onTerminal_(isatty(STDERR_FILENO) != 0) {
    if (onTerminal_) {
        watcher_ = std::thread(&WaitNotice::Watch, this);
    }
    InstallWaitCursorHooks(
        {[this] { return !waiting_; }, [this] { Begin(); }, [this] { End(); }, [this] { End(); }});
}

WaitNotice::~WaitNotice() {
    InstallWaitCursorHooks({});
    End();
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (watcher_.joinable()) {
        watcher_.join();
    }
}

void WaitNotice::Begin() {
    if (waiting_) {
        return;
    }
    CatchInterrupt();
    {
        const std::lock_guard lock(mutex_);
        line_ = QStringLiteral("waiting for %1 ... (Ctrl-C to stop)\n").arg(where_()).toLocal8Bit();
        waiting_ = true;
        ++wait_;
    }
    changed_.notify_all();
}

void WaitNotice::End() {
    if (!waiting_) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        waiting_ = false;
    }
    changed_.notify_all();
    ReleaseInterrupt();
}

void WaitNotice::Watch() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || waiting_; });
        if (stopping_) {
            return;
        }
        const unsigned long long wait = wait_;
        const bool over = changed_.wait_for(
            lock, NoticeDelay, [this, wait] { return stopping_ || !waiting_ || wait_ != wait; });
        if (!over) {
            (void)!::write(STDERR_FILENO, line_.constData(), static_cast<size_t>(line_.size()));
        }
        changed_.wait(lock, [this, wait] { return stopping_ || !waiting_ || wait_ != wait; });
    }
}
