#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <termios.h>
#endif

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

// What a signal that ends linkor does, stated once for every place that
// changes the terminal or waits: the terminal settings saved last are put
// back, a newline ends the line the user was on, and Ctrl-C (SIGINT) exits
// with 130; SIGTERM, SIGHUP and SIGQUIT then end the program as they would
// have. While an InterruptToEventLoop lives, Ctrl-C ends nothing: it is
// handed to the event loop instead.
namespace EndingSignals {

inline constexpr int InterruptedExit = 130;

enum class Which { Interrupt, AllEnding };

// For the life of the object, the settings that terminal `fd` has now are
// put back should one of the signals end the program. Scopes nest: each puts
// back what was in force before it.
class RestoreOnEnd {
  public:
    RestoreOnEnd(int fd, Which which);
    ~RestoreOnEnd();
    RestoreOnEnd(const RestoreOnEnd&) = delete;
    RestoreOnEnd& operator=(const RestoreOnEnd&) = delete;

    // Puts the saved settings back now (the scope's own normal end).
    void PutBack() const;

  private:
    Which which_;
    int fd_;
    bool saved_ = false;
#ifdef _WIN32
    // The console's input mode, put back by the Ctrl-C handler.
    DWORD settings_ = 0;
#else
    termios settings_{};
    int previousFd_;
    termios previousSettings_{};
    std::unique_ptr<struct sigaction[]> previous_;
#endif
};

// For the life of the object, Ctrl-C calls `onInterrupt` from the event
// loop (through a pipe the handler writes to) and ends nothing.
class InterruptToEventLoop : public QObject {
  public:
    explicit InterruptToEventLoop(std::function<void()> onInterrupt);
    ~InterruptToEventLoop() override;

  private:
#ifndef _WIN32
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
#endif
    std::function<void()> onInterrupt_;
    std::unique_ptr<RestoreOnEnd> handler_;
};

}  // namespace EndingSignals
