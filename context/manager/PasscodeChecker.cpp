/*
 * Check queues a passcode, Work judges the queue one request at a time, and Deliver emits the
 * verdicts in the order the requests came. Both queues are touched only under mutex_, which is
 * released during the slow check, so Check never waits for a hash.
 */
#include "linkor/context/manager/PasscodeChecker.h"

#include <QMetaObject>
#include <QSocketNotifier>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

PasscodeChecker::PasscodeChecker(PasscodeTrust trust, QObject* parent)
    : QObject(parent), trust_(std::move(trust)) {
#ifndef _WIN32
    int ends[2];
    // Both ends must not block: Deliver reads until the pipe is empty, and the worker may write to
    // a full one. If this fails, the ends stay -1 and WakeOwner posts a queued call instead.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = ends[0];
        wakeWrite_ = ends[1];
        woken_ = std::make_unique<QSocketNotifier>(wakeRead_, QSocketNotifier::Read);
        connect(woken_.get(), &QSocketNotifier::activated, this, &PasscodeChecker::Deliver);
    }
#endif
    // Started after the pipe is set up, because Work may need wakeWrite_ at once.
    worker_ = std::jthread([this](const std::stop_token& stop) { Work(stop); });
}

PasscodeChecker::~PasscodeChecker() {
    worker_.request_stop();
    // A stop ends the wait only once the queue is empty, so with two requests queued this waits
    // for both hashes. Their results are no longer emitted.
    worker_.join();
    // The notifier must go before the descriptor it watches is closed.
    woken_.reset();
#ifndef _WIN32
    if (wakeRead_ >= 0) {
        ::close(wakeRead_);
        ::close(wakeWrite_);
    }
#endif
}

void PasscodeChecker::Check(quint64 ticket, const QString& passcode) {
    // A copy of its own, so that no text data is shared between the threads.
    Request request{ticket, QString(passcode.constData(), passcode.size())};
    {
        const std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    requested_.notify_one();
}

void PasscodeChecker::Work(const std::stop_token& stop) {
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            if (!requested_.wait(lock, stop, [this] { return !requests_.empty(); })) {
                return;
            }
            request = std::move(requests_.front());
            requests_.pop_front();
        }
        const bool trusted = trust_.Trusts(request.passcode);
        request.passcode.fill(QLatin1Char('\0'));
        {
            const std::lock_guard lock(mutex_);
            results_.push_back(Result{request.ticket, trusted});
        }
        // Wakes after the result is queued; the other way round, Deliver could use up the wake-up
        // and find nothing.
        WakeOwner();
    }
}

void PasscodeChecker::WakeOwner() {
#ifndef _WIN32
    if (wakeWrite_ >= 0) {
        const char byte = 1;
        // A full pipe means a wake-up is pending already.
        (void)!::write(wakeWrite_, &byte, 1);
        return;
    }
#endif
    QMetaObject::invokeMethod(this, &PasscodeChecker::Deliver, Qt::QueuedConnection);
}

void PasscodeChecker::Deliver() {
#ifndef _WIN32
    if (wakeRead_ >= 0) {
        char bytes[64];
        // Emptied before the results are taken: a result queued after the swap then still has its
        // own byte to bring Deliver back.
        while (::read(wakeRead_, bytes, sizeof(bytes)) > 0) {
        }
    }
#endif
    std::deque<Result> results;
    {
        const std::lock_guard lock(mutex_);
        // Swapped out so that the slots run without the mutex; one that calls Check would
        // otherwise deadlock.
        results.swap(results_);
    }
    for (const Result& result : results) {
        emit Checked(result.ticket, result.trusted);
    }
}
