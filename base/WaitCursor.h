#pragma once

#include "linkor/base/Export.h"

#include <atomic>
#include <functional>

// The wait cursor during calls. The non-visual layer only calls these hooks;
// an application with a screen installs the ones that change its cursor.
struct LINKOR_EXPORT WaitCursorHooks {
    // True when the screen shows the default cursor.
    std::function<bool()> IsDefault;
    std::function<void()> ShowWait;
    // Puts back the cursor that was there before ShowWait.
    std::function<void()> Restore;
    // Sets the default cursor whatever was shown (a failure).
    std::function<void()> SetDefault;
};

LINKOR_EXPORT void InstallWaitCursorHooks(WaitCursorHooks hooks);
LINKOR_EXPORT const WaitCursorHooks& CurrentWaitCursorHooks();

// Shows the wait cursor for its lifetime when the default cursor is showing.
// Inline, so that a program without hooks (every call of a console program)
// pays one load for it.
class LINKOR_EXPORT ScopedWaitCursor {
  public:
    explicit ScopedWaitCursor(bool enabled = true) {
        if (enabled && hooksInstalled_.load(std::memory_order_acquire)) {
            changed_ = ShowWaitWhenDefault();
        }
    }
    ~ScopedWaitCursor() {
        if (changed_) {
            Restore();
        }
    }
    ScopedWaitCursor(const ScopedWaitCursor&) = delete;
    ScopedWaitCursor& operator=(const ScopedWaitCursor&) = delete;

  private:
    friend void InstallWaitCursorHooks(WaitCursorHooks hooks);

    // True when it showed the wait cursor.
    static bool ShowWaitWhenDefault();
    static void Restore();

    static inline std::atomic<bool> hooksInstalled_{false};
    bool changed_ = false;
};

LINKOR_EXPORT void SetDefaultCursor();
