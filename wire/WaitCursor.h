#pragma once

#include <functional>

// The wait cursor during calls. The non-visual layer only calls these hooks;
// an application with a screen installs the ones that change its cursor.
struct WaitCursorHooks {
    // True when the screen shows the default cursor.
    std::function<bool()> IsDefault;
    std::function<void()> ShowWait;
    // Puts back the cursor that was there before ShowWait.
    std::function<void()> Restore;
    // Sets the default cursor whatever was shown (a failure).
    std::function<void()> SetDefault;
};

void InstallWaitCursorHooks(WaitCursorHooks hooks);
const WaitCursorHooks& CurrentWaitCursorHooks();

// Shows the wait cursor for its lifetime when the default cursor is showing.
class ScopedWaitCursor {
  public:
    explicit ScopedWaitCursor(bool enabled = true);
    ~ScopedWaitCursor();
    ScopedWaitCursor(const ScopedWaitCursor&) = delete;
    ScopedWaitCursor& operator=(const ScopedWaitCursor&) = delete;

  private:
    bool changed_ = false;
};

void SetDefaultCursor();
