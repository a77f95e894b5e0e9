#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QtGlobal>

// Failed sign-on attempts (code pairs, handles and visitor phrases alike)
// counted by client address, so that guessing across many connections
// from one address is stopped as it is on one connection. Safe to use from
// every thread.
class AddressLockout {
  public:
    // Seconds until the address may try again; 0 when it may now.
    qint64 LockedFor(const QString& address, qint64 now) const;

    // The failures counted against the address in its current window.
    int Failures(const QString& address, qint64 now) const;

    // Counts a failure; `lockAfter` failures within `windowSeconds` of the
    // first lock the address for `windowSeconds`.
    void RecordFailure(const QString& address, qint64 now, int lockAfter, qint64 windowSeconds);

  private:
    static constexpr int PruneAbove = 4096;

    struct Entry {
        int failures = 0;
        qint64 windowEnds = 0;
        qint64 lockedUntil = 0;
    };
    void Prune(qint64 now);

    mutable QMutex mutex_;
    QHash<QString, Entry> entries_;
};
