#pragma once

#include <sys/types.h>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A display of the test's own with a real window manager: Xvfb on a free
// display number and openbox on it, both started before the application
// connects and stopped when this object goes.
class WindowManagerDisplay {
  public:
    WindowManagerDisplay() = default;
    ~WindowManagerDisplay();
    WindowManagerDisplay(const WindowManagerDisplay&) = delete;
    WindowManagerDisplay& operator=(const WindowManagerDisplay&) = delete;

    // The programs this needs, or the reason they can't be used.
    static QString MissingPrograms();

    // Starts the server and the window manager and points DISPLAY at them;
    // false with Error() when either did not come up in time.
    bool Start();
    const QString& Error() const { return error_; }
    const QString& Display() const { return display_; }

  private:
    bool StartServer();
    bool StartWindowManager();
    void Stop();

    QTemporaryDir home_;
    QString display_;
    QString error_;
    pid_t server_ = -1;
    pid_t windowManager_ = -1;
};

// The window manager's stacking order of the windows it manages, bottom to
// top, followed as it changes (the root window's _NET_CLIENT_LIST_STACKING).
// Needs the application connected to the display.
class StackingOrder {
  public:
    StackingOrder();
    ~StackingOrder();

    // Waits, with a bound, until the window is the top-most managed window;
    // false with the order last seen in Describe() when it never was.
    bool WaitUntilOnTop(quintptr window, int milliseconds);
    QString Describe() const;

  private:
    void ReadLines();

    QProcess spy_;
    QByteArray pending_;
    QList<quintptr> order_;
};
