/*
 * Keeps one process-wide set of cursor hooks, skipping those left empty, and a flag that lets
 * ScopedWaitCursor avoid calling in here while none it uses is installed.
 */
#include "linkor/base/WaitCursor.h"

namespace {

WaitCursorHooks& Hooks() {
    static WaitCursorHooks hooks;
    return hooks;
}

}  // namespace

void InstallWaitCursorHooks(WaitCursorHooks hooks) {
    const bool any = hooks.IsDefault || hooks.ShowWait || hooks.Restore;
    Hooks() = std::move(hooks);
    // Stored after the hooks: the release pairs with the constructor's acquire, so a thread that
    // sees true also sees them.
    ScopedWaitCursor::hooksInstalled_.store(any, std::memory_order_release);
}

const WaitCursorHooks& CurrentWaitCursorHooks() {
    return Hooks();
}

bool ScopedWaitCursor::ShowWaitWhenDefault() {
    const auto& hooks = Hooks();
    if (hooks.IsDefault && hooks.ShowWait && hooks.IsDefault()) {
        hooks.ShowWait();
        return true;
    }
    return false;
}

void ScopedWaitCursor::Restore() {
    const auto& hooks = Hooks();
    if (hooks.Restore) {
        hooks.Restore();
    }
}

void SetDefaultCursor() {
    const auto& hooks = Hooks();
    if (hooks.SetDefault) {
        hooks.SetDefault();
    }
}
