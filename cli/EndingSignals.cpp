#include "linkor/cli/EndingSignals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <iterator>

namespace EndingSignals {

namespace {

constexpr int Ending[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Read by the handler: the terminal to put back, and where Ctrl-C goes
// instead of ending linkor.
volatile sig_atomic_t restoreFd = -1;
termios restoreSettings{};
volatile sig_atomic_t interruptPipe = -1;
// The thread that changes the terminal's modes (line editing, hidden input).
// A signal for the whole process may land on any of its threads; handled on
// another, the terminal could be put back while this one still changes it.
pthread_t terminalThread;
volatile sig_atomic_t terminalThreadKnown = 0;

extern "C" void OnEndingSignal(int signalNumber) {
    if (terminalThreadKnown != 0 && pthread_equal(pthread_self(), terminalThread) == 0) {
        pthread_kill(terminalThread, signalNumber);
        return;
    }
    if (signalNumber == SIGINT && interruptPipe >= 0) {
        const char mark = 'i';
        (void)!::write(interruptPipe, &mark, 1);
        return;
    }
    if (restoreFd >= 0) {
        tcsetattr(restoreFd, TCSANOW, &restoreSettings);
    }
    const char newline = '\n';
    (void)!::write(STDERR_FILENO, &newline, 1);
    if (signalNumber == SIGINT) {
        _exit(InterruptedExit);
    }
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

std::size_t Count(Which which) {
    return which == Which::Interrupt ? 1 : std::size(Ending);
}

}  // namespace

RestoreOnEnd::RestoreOnEnd(int fd, Which which)
    : which_(which),
      fd_(fd),
      previousFd_(restoreFd),
      previous_(std::make_unique<struct sigaction[]>(std::size(Ending))) {
    if (terminalThreadKnown == 0) {
        terminalThread = pthread_self();
        terminalThreadKnown = 1;
    }
    previousSettings_ = restoreSettings;
    saved_ = fd >= 0 && tcgetattr(fd, &settings_) == 0;
    if (saved_) {
        restoreFd = -1;  // not read while half written
        restoreSettings = settings_;
        restoreFd = fd;
    }
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < Count(which_); ++i) {
        sigaction(Ending[i], &action, &previous_[i]);
    }
}

RestoreOnEnd::~RestoreOnEnd() {
    for (std::size_t i = 0; i < Count(which_); ++i) {
        sigaction(Ending[i], &previous_[i], nullptr);
    }
    if (saved_) {
        restoreFd = -1;
        restoreSettings = previousSettings_;
        restoreFd = previousFd_;
    }
}

void RestoreOnEnd::PutBack() const {
    if (saved_) {
        tcsetattr(fd_, TCSANOW, &settings_);
    }
}

InterruptToEventLoop::InterruptToEventLoop(std::function<void()> onInterrupt)
    : onInterrupt_(std::move(onInterrupt)) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;  // Ctrl-C keeps ending linkor
    }
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char marks[64];
        // However often Ctrl-C was pressed since, it is one interrupt.
        for (int round = 0; round < 16 && ::read(pipe_[0], marks, sizeof(marks)) > 0; ++round) {
        }
        onInterrupt_();
    });
    handler_ = std::make_unique<RestoreOnEnd>(-1, Which::Interrupt);
    interruptPipe = pipe_[1];
}

InterruptToEventLoop::~InterruptToEventLoop() {
    interruptPipe = -1;
    handler_.reset();
    notifier_.reset();
    for (int fd : pipe_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

}  // namespace EndingSignals
