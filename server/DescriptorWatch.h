#pragma once

#include <QObject>
#include <QSocketNotifier>

class PlainClientSocket;

// The plain connections of one worker on one epoll set, which the worker's
// event loop watches through a single notifier. Qt's own notifiers would
// have the loop poll every connection on each turn and dispatch each ready
// one as an event and a signal; here a turn asks the kernel only for the
// ready ones and calls each socket directly.
class DescriptorWatch : public QObject {
    Q_OBJECT
  public:
    // On the worker's thread. Valid() tells whether the epoll set was made.
    explicit DescriptorWatch(QObject* parent = nullptr);
    ~DescriptorWatch() override;

    bool Valid() const { return epoll_ >= 0; }

    // What `socket` waits for on `descriptor` from now on; `watched`: whether
    // it waited for anything until now. Waiting for nothing takes it out of
    // the set, so that a hang-up is not reported over and over while the
    // connection reads nothing. Returns 0, or the error number with which
    // the kernel refused to watch it so (taking it out cannot fail in a way
    // that matters: closing it takes it out all the same).
    int Watch(int descriptor, PlainClientSocket* socket, bool watched, bool reading, bool writing);

  private:
    void OnReady();

    int epoll_;
    QSocketNotifier notifier_;
};
