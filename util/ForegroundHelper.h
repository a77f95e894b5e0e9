#pragma once

class QWidget;

// Brings the application back to the front before a modal window opens: a
// minimised application is restored, a hidden main window is shown, and the
// application's window takes the foreground. Returns false when a minimised
// window could not be restored or no window could take the foreground.
bool ForceApplicationForeground();

// The application's window that has the foreground now (none when another
// program has it), and giving it back to one remembered earlier.
QWidget* ForegroundWindow();
void RestoreForegroundWindow(QWidget* window);
