/*
 * Brings the application's windows to the front and gives the foreground back later.
 * ForceApplicationForeground() first records which windows are visible or minimised, then
 * restores, shows and raises according to that record.
 */
#include "linkor/util/ForegroundHelper.h"

#include <QApplication>
#include <QWidget>

#include "linkor/util/LinkorApplication.h"

namespace {

bool IsMinimised(const QWidget* window) {
    return window && (window->windowState() & Qt::WindowMinimized);
}

QWidgetList MinimisedWindows() {
    QWidgetList minimised;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isWindow() && IsMinimised(widget)) {
            minimised.append(widget);
        }
    }
    return minimised;
}

bool AnyWindowVisible() {
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        // An open menu is a top-level widget as well, but it does not count as an application
        // window.
        if (widget->isWindow() && widget->isVisible() && !widget->inherits("QMenu")) {
            return true;
        }
    }
    return false;
}

// The window that should hold the foreground: a modal one first.
QWidget* ApplicationWindow(QWidget* mainForm) {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    // Without a modal window the main form is preferred, then the first visible top-level window
    // that is not a menu.
    if (mainForm && mainForm->isVisible()) {
        return mainForm;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isWindow() && widget->isVisible() && !widget->inherits("QMenu")) {
            return widget;
        }
    }
    return nullptr;
}

}  // namespace

bool ForceApplicationForeground() {
    if (!qApp) {
        return false;
    }
    QWidget* mainForm = TLinkorApplication::MainForm();
    // These states are read before anything changes. The list keeps the windows that were
    // minimised on entry, so the tests on it below still hold after those windows have been
    // restored.
    const bool mainVisible = mainForm && mainForm->isVisible() && !IsMinimised(mainForm);
    const QWidgetList minimised = MinimisedWindows();
    const bool applicationVisible = AnyWindowVisible();

    bool result = true;
    if (!minimised.isEmpty()) {
        for (QWidget* window : minimised) {
            // Only the minimised bit is cleared, so a window that was maximised as well keeps that
            // state.
            window->setWindowState((window->windowState() & ~Qt::WindowMinimized) |
                                   Qt::WindowActive);
        }
        // The windows are searched again, because a request to change the state need not take
        // effect.
        result = MinimisedWindows().isEmpty();
    }
    // With nothing minimised, a main form that is not visible must be hidden, so show() is enough.
    if (!mainVisible && minimised.isEmpty() && mainForm) {
        mainForm->show();
    }
    if (mainVisible || !minimised.isEmpty() || applicationVisible) {
        QWidget* window = ApplicationWindow(mainForm);
        if (window) {
            window->raise();
            window->activateWindow();
        }
        result = result && window != nullptr;
    }
    return result;
}

QWidget* ForegroundWindow() {
    return QApplication::activeWindow();
}

void RestoreForegroundWindow(QWidget* window) {
    // A null or hidden window is left alone. The caller must make sure that the window still
    // exists, since a null test does not notice a deleted one.
    if (window && window->isVisible()) {
        window->raise();
        window->activateWindow();
    }
}
