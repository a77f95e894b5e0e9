/*
 * A ticket waits in waiting_, moves to running_ in Next and leaves through Done, which settles the
 * shared budget and the peer's record. While one runs, Next gives nothing, so each ticket it gives
 * needs its Done. Time comes in only as an argument, and Refill turns it into budget when Next or
 * WaitMs is called.
 */
#include "linkor/context/manager/PasscodeGate.h"

#include <algorithm>

bool PasscodeGate::Enqueue(Ticket ticket, Peer peer) {
    // The running check does not count towards the limit.
    if (Waiting() >= maxWaiting_) {
        return false;
    }
    waiting_.push_back(Entry{ticket, peer});
    return true;
}

void PasscodeGate::Cancel(Ticket ticket) {
    // Reaches waiting checks only; a running one holds its place until Done.
    std::erase_if(waiting_, [ticket](const Entry& entry) { return entry.ticket == ticket; });
}

void PasscodeGate::Refill(qint64 now) {
    // A full budget restarts the clock, so idle time is not saved up for later failures.
    if (budget_ >= FailureBudget) {
        refilledAt_ = now;
        return;
    }
    const qint64 earned = (now - refilledAt_) / FailureRefillMs;
    if (earned <= 0) {
        return;
    }
    // Only whole intervals are used up: with refilledAt_ 1000 and now 2300, two are earned and
    // refilledAt_ becomes 2000, so the other 300 ms still count.
    budget_ = static_cast<int>(std::min<qint64>(FailureBudget, budget_ + earned));
    refilledAt_ += earned * FailureRefillMs;
}

qint64 PasscodeGate::ReadyAt(const Entry& entry, qint64 now) const {
    const auto record = peers_.constFind(entry.peer);
    return record == peers_.constEnd() ? now : std::max(now, record->notBefore);
}

std::optional<PasscodeGate::Ticket> PasscodeGate::Next(qint64 now) {
    if (running_) {
        return std::nullopt;
    }
    Refill(now);
    if (budget_ <= 0) {
        return std::nullopt;
    }
    // Peers that have not failed go first, so that processes that keep
    // guessing cannot put a good join behind their guesses.
    auto ready = std::find_if(waiting_.begin(), waiting_.end(),
                              [&](const Entry& entry) { return !peers_.contains(entry.peer); });
    if (ready == waiting_.end()) {
        // ReadyAt is never before now, so this finds the first failed peer whose delay is over.
        ready = std::find_if(waiting_.begin(), waiting_.end(),
                             [&](const Entry& entry) { return ReadyAt(entry, now) <= now; });
    }
    if (ready == waiting_.end()) {
        return std::nullopt;
    }
    running_ = *ready;
    waiting_.erase(ready);
    // Taken now and given back on success, so that checks in flight cannot
    // overdraw the budget.
    --budget_;
    return running_->ticket;
}

void PasscodeGate::Done(Ticket ticket, bool trusted, qint64 now) {
    // A ticket that is not the running one changes nothing.
    if (!running_ || running_->ticket != ticket) {
        return;
    }
    const Peer peer = running_->peer;
    running_.reset();
    if (trusted) {
        budget_ = std::min(FailureBudget, budget_ + 1);
        // A success wipes the peer's failures, so its next check goes in the first group again.
        peers_.remove(peer);
        return;
    }
    PeerRecord record = peers_.value(peer);
    record.failures = std::min(record.failures + 1, 30);
    // Failures one to five give 500, 1000, 2000, 4000 and 8000 ms, and later ones stay at 8000.
    // The shift is capped so that it cannot overflow.
    const qint64 delay = std::min<qint64>(MaxPeerDelayMs, qint64(FirstPeerDelayMs)
                                                              << std::min(record.failures - 1, 20));
    record.notBefore = now + delay;
    record.lastSeen = now;
    Remember(peer, record);
}

void PasscodeGate::Remember(Peer peer, const PeerRecord& record) {
    // A known peer is overwritten and needs no room. For a new one, the peer whose last failure is
    // oldest is forgotten and counts as one that never failed.
    if (!peers_.contains(peer) && peers_.size() >= MaxPeers) {
        const auto oldest = std::min_element(
            peers_.begin(), peers_.end(),
            [](const PeerRecord& a, const PeerRecord& b) { return a.lastSeen < b.lastSeen; });
        peers_.erase(oldest);
    }
    peers_.insert(peer, record);
}

std::optional<qint64> PasscodeGate::WaitMs(qint64 now) {
    if (running_ || waiting_.empty()) {
        return std::nullopt;
    }
    Refill(now);
    qint64 soonest = ReadyAt(waiting_.front(), now);
    for (const Entry& entry : waiting_) {
        soonest = std::min(soonest, ReadyAt(entry, now));
    }
    // With no budget even a ready peer waits for the refill: refilledAt_ 2000 and now 2300 give
    // 200 ms.
    if (budget_ <= 0) {
        soonest = std::max(soonest, refilledAt_ + FailureRefillMs);
    }
    return std::max<qint64>(0, soonest - now);
}
