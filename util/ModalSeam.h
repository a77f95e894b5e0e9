#pragma once

#include "linkor/base/Export.h"

#include <QMessageBox>
#include <functional>

class QDialog;

// Every modal window and message box of the library is shown through here, so
// that a test can take part: an installed driver is called once for each modal
// window right after its event loop has started, with the window shown, and
// may type, click and close it. Without a driver the window is simply run.
using TModalDriver = std::function<void(QDialog& dialog)>;

// Shows the dialog modally and returns its result. A dialog without an owner
// window is owned by FrontWindow() while it is shown, and stays on top when
// its owner does, so that it opens above it.
LINKOR_WIDGETS_EXPORT int ExecModal(QDialog& dialog);

// The window in front of the application: the modal window on top, else the
// active window; none without a QApplication.
LINKOR_WIDGETS_EXPORT QWidget* FrontWindow();

// A message box with the given icon, caption, text and buttons, owned by
// parent (none: the window in front); returns the button pressed. An empty
// caption takes the usual caption for the icon.
LINKOR_WIDGETS_EXPORT QMessageBox::StandardButton ShowMessageBox(
    QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
    QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// Installs the driver (an empty one removes it) and returns the one before.
LINKOR_WIDGETS_EXPORT TModalDriver SetModalDriver(TModalDriver driver);

// The object name of every message box of the library.
inline constexpr char MessageBoxObjectName[] = "ZQRMessageBox";
