// Ctrl-C on a Windows console: the console handler takes the place of the
// signals. Handlers stack, the last installed is asked first.
#include "linkor/cli/EndingSignals.h"

#include <QMetaObject>
#include <QPointer>
#include <cstdio>
#include <mutex>
#include <vector>

namespace EndingSignals {

namespace {

// The console modes to put back, innermost last; guarded because the handler
// runs on a thread of its own.
std::mutex guard;
std::vector<DWORD> savedModes;
// Where Ctrl-C goes instead of ending linkor, innermost last.
std::vector<QPointer<QObject>> interruptTargets;
std::vector<std::function<void()>> interruptCalls;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(guard);
    if (event == CTRL_C_EVENT && !interruptTargets.empty() && interruptTargets.back()) {
        QMetaObject::invokeMethod(interruptTargets.back(), interruptCalls.back(),
                                  Qt::QueuedConnection);
        return TRUE;
    }
    if (!savedModes.empty()) {
        SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), savedModes.back());
    }
    std::fputc('\n', stderr);
    std::fflush(stderr);
    ExitProcess(InterruptedExit);
}

}  // namespace

RestoreOnEnd::RestoreOnEnd(int /*fd*/, Which which) : which_(which), fd_(-1) {
    saved_ = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &settings_) != 0;
    std::lock_guard<std::mutex> lock(guard);
    if (saved_) {
        savedModes.push_back(settings_);
    }
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

RestoreOnEnd::~RestoreOnEnd() {
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    std::lock_guard<std::mutex> lock(guard);
    if (saved_ && !savedModes.empty()) {
        savedModes.pop_back();
    }
}

void RestoreOnEnd::PutBack() const {
    if (saved_) {
        SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), settings_);
    }
}

InterruptToEventLoop::InterruptToEventLoop(std::function<void()> onInterrupt)
    : onInterrupt_(std::move(onInterrupt)) {
    {
        std::lock_guard<std::mutex> lock(guard);
        interruptTargets.push_back(QPointer<QObject>(this));
        interruptCalls.push_back([this] { onInterrupt_(); });
    }
    handler_ = std::make_unique<RestoreOnEnd>(-1, Which::Interrupt);
}

InterruptToEventLoop::~InterruptToEventLoop() {
    handler_.reset();
    std::lock_guard<std::mutex> lock(guard);
    interruptTargets.pop_back();
    interruptCalls.pop_back();
}

}  // namespace EndingSignals
