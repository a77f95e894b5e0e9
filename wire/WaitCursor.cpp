/*
 * Keeps one set of cursor hooks for the process and calls only those that are installed, so
 * without hooks nothing happens.
 */
#include "linkor/wire/WaitCursor.h"

namespace {

WaitCursorHooks& Hooks() {
    static WaitCursorHooks hooks;
    return hooks;
}

}  // namespace

void InstallWaitCursorHooks(WaitCursorHooks hooks) {
    Hooks() = std::move(hooks);
}

const WaitCursorHooks& CurrentWaitCursorHooks() {
    return Hooks();
}

ScopedWaitCursor::ScopedWaitCursor(bool enabled) {
    const auto& hooks = Hooks();
    if (enabled && hooks.IsDefault && hooks.ShowWait && hooks.IsDefault()) {
        hooks.ShowWait();
        // Remembered so that the destructor restores only what this object changed, not a cursor
        // set by someone else.
        changed_ = true;
    }
}

ScopedWaitCursor::~ScopedWaitCursor() {
    const auto& hooks = Hooks();
    if (changed_ && hooks.Restore) {
        hooks.Restore();
    }
}

void SetDefaultCursor() {
    const auto& hooks = Hooks();
    if (hooks.SetDefault) {
        hooks.SetDefault();
    }
}
