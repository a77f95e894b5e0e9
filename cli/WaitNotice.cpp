/*
 * Shows a notice for waits that last longer than NoticeDelay, using a watcher thread that runs
 * only when standard error is a terminal. Begin prepares the text, marks the wait as running and
 * wakes the watcher; End clears the mark and wakes it again. Both read waiting_ without the lock,
 * so they must be called from the same thread.
 */
#include "linkor/cli/WaitNotice.h"

#include <unistd.h>

#include <chrono>

#include "linkor/base/WaitCursor.h"
#include "linkor/cli/LinkorText.h"

namespace {

constexpr auto NoticeDelay = std::chrono::seconds(1);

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
    // The hooks go first because they hold this object. The thread is joined before the mutex and
    // the condition it uses are destroyed.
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
    restore_ = std::make_unique<EndingSignals::RestoreOnEnd>(STDIN_FILENO,
                                                             EndingSignals::Which::Interrupt);
    {
        const std::lock_guard lock(mutex_);
        line_ = LinkorText::tr("waiting for %1 ... (Ctrl-C to stop)\n").arg(where_()).toLocal8Bit();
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
    restore_.reset();
}

void WaitNotice::Watch() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || waiting_; });
        if (stopping_) {
            return;
        }
        // The number tells waits apart: if wait 7 ends and wait 8 begins before this thread wakes,
        // waiting_ is true again, but 8 differs from 7 and the delay starts over.
        const unsigned long long wait = wait_;
        const bool over = changed_.wait_for(
            lock, NoticeDelay, [this, wait] { return stopping_ || !waiting_ || wait_ != wait; });
        if (!over) {
            (void)!::write(STDERR_FILENO, line_.constData(), static_cast<size_t>(line_.size()));
        }
        // Holds the thread until this wait is over, so its notice is written at most once.
        changed_.wait(lock, [this, wait] { return stopping_ || !waiting_ || wait_ != wait; });
    }
}
