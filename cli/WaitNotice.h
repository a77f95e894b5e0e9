#pragma once

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include "linkor/cli/EndingSignals.h"

// While linkor waits for the server (a connect, a call, the good-bye), a
// line "waiting for HOST:PORT ... (Ctrl-C to stop)" on standard error after a
// second when that is a terminal, and Ctrl-C ends the wait at once: the
// terminal's settings are put back and linkor exits with 130. Installed as
// the component's wait hooks, which bracket exactly the waits on the
// network, so a prompt the user is typing at never shows it.
class WaitNotice {
  public:
    // `where` names the server at the moment a wait begins.
    explicit WaitNotice(std::function<QString()> where);
    ~WaitNotice();
    WaitNotice(const WaitNotice&) = delete;
    WaitNotice& operator=(const WaitNotice&) = delete;

    void Begin();
    void End();

  private:
    void Watch();

    std::function<QString()> where_;
    const bool onTerminal_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool waiting_ = false;
    bool stopping_ = false;
    unsigned long long wait_ = 0;
    QByteArray line_;
    std::thread watcher_;
    // Ctrl-C during the wait puts the terminal back and ends linkor.
    std::unique_ptr<EndingSignals::RestoreOnEnd> restore_;
};
