#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "linkor/context/PasscodeTrust.h"

class QSocketNotifier;

// Checks passcodes against the trusted verifiers on a thread of its own, so
// that the slow hash never holds up the thread that serves the connections.
// Check is called on the owner's thread; Checked is emitted there, in the
// event loop. Requests and results cross under one mutex; the worker wakes
// the owner's event loop through a pipe, a hand-over that thread checkers
// can see.
class PasscodeChecker : public QObject {
    Q_OBJECT
  public:
    explicit PasscodeChecker(PasscodeTrust trust, QObject* parent = nullptr);
    ~PasscodeChecker() override;

    void Check(quint64 ticket, const QString& passcode);

  signals:
    void Checked(quint64 ticket, bool trusted);

  private:
    struct Request {
        quint64 ticket = 0;
        QString passcode;
    };
    struct Result {
        quint64 ticket = 0;
        bool trusted = false;
    };

    void Work(const std::stop_token& stop);
    void WakeOwner();
    void Deliver();

    // Read by the worker only, after construction.
    const PasscodeTrust trust_;
    std::mutex mutex_;
    std::condition_variable_any requested_;
    std::deque<Request> requests_;
    std::deque<Result> results_;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::unique_ptr<QSocketNotifier> woken_;
    // Last, so that it has stopped before the rest goes.
    std::jthread worker_;
};
