#include "linkor/util/WidgetWaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

#include "linkor/base/WaitCursor.h"

namespace {

// Bounds the unwinding of override cursors stacked by others.
constexpr int MaxOverrideCursors = 1000;

}  // namespace

void InstallWidgetWaitCursorHooks() {
    WaitCursorHooks hooks;
    // Any override cursor counts, not only a wait cursor; without a GUI the answer is false.
    hooks.IsDefault = [] { return qGuiApp && QGuiApplication::overrideCursor() == nullptr; };
    hooks.ShowWait = [] {
        if (qGuiApp) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        }
    };
    hooks.Restore = [] {
        if (qGuiApp && QGuiApplication::overrideCursor()) {
            QGuiApplication::restoreOverrideCursor();
        }
    };
    // Empties the whole stack, where Restore takes off just the top cursor.
    hooks.SetDefault = [] {
        for (int i = 0; qGuiApp && QGuiApplication::overrideCursor() && i < MaxOverrideCursors;
             ++i) {
            QGuiApplication::restoreOverrideCursor();
        }
    };
    InstallWaitCursorHooks(std::move(hooks));
}
