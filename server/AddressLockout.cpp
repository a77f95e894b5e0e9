#include "linkor/server/AddressLockout.h"

#include <QMutexLocker>

qint64 AddressLockout::LockedFor(const QString& address, qint64 now) const {
    QMutexLocker lock(&mutex_);
    const auto it = entries_.constFind(address);
    return it == entries_.constEnd() || it->lockedUntil <= now ? 0 : it->lockedUntil - now;
}

int AddressLockout::Failures(const QString& address, qint64 now) const {
    QMutexLocker lock(&mutex_);
    const auto it = entries_.constFind(address);
    return it == entries_.constEnd() || (it->windowEnds <= now && it->lockedUntil <= now)
               ? 0
               : it->failures;
}

void AddressLockout::RecordFailure(const QString& address, qint64 now, int lockAfter,
                                   qint64 windowSeconds) {
    QMutexLocker lock(&mutex_);
    if (entries_.size() > PruneAbove) {
        Prune(now);
    }
    Entry& entry = entries_[address];
    // With lockAfter 3 and windowSeconds 60, failures at 0, 10 and 20 lock until 80; one at 85
    // starts a new count.
    if (entry.windowEnds <= now && entry.lockedUntil <= now) {
        entry = Entry{0, now + windowSeconds, 0};
    }
    if (++entry.failures >= lockAfter) {
        entry.lockedUntil = now + windowSeconds;
    }
}

// The caller must hold mutex_, which is not recursive.
void AddressLockout::Prune(qint64 now) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        it = it->windowEnds <= now && it->lockedUntil <= now ? entries_.erase(it) : std::next(it);
    }
}
