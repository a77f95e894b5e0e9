#pragma once

#include <QHash>
#include <QtGlobal>
#include <deque>
#include <optional>

// Which passcode check runs next, so that guessing is slow and a good join
// is not starved by it. Checks run one at a time, those of peer processes
// that have not failed first, each group in the order they came, with two
// brakes on failures: a peer process that presented a wrong passcode waits
// longer after each one before its next check runs, and all peers together
// have a small budget of failures that refills slowly; a check runs only
// while the budget has room. Times are milliseconds on a
// clock of the caller's choice, so the rules can be tested without waiting.
class PasscodeGate {
  public:
    using Ticket = quint64;
    using Peer = qint64;

    static constexpr int FirstPeerDelayMs = 500;
    static constexpr int MaxPeerDelayMs = 8000;
    static constexpr int FailureBudget = 8;
    static constexpr int FailureRefillMs = 500;
    static constexpr int MaxPeers = 256;

    explicit PasscodeGate(int maxWaiting) : maxWaiting_(maxWaiting) {}

    // False when maxWaiting checks wait already.
    bool Enqueue(Ticket ticket, Peer peer);
    // A check whose connection went away before it ran.
    void Cancel(Ticket ticket);
    // The check to run now, if one may; it stays running until Done.
    std::optional<Ticket> Next(qint64 now);
    void Done(Ticket ticket, bool trusted, qint64 now);
    // How long until Next may give a check, or none when none waits or one
    // runs (Done is the next event then).
    std::optional<qint64> WaitMs(qint64 now);
    int Waiting() const { return static_cast<int>(waiting_.size()); }

  private:
    struct Entry {
        Ticket ticket;
        Peer peer;
    };
    struct PeerRecord {
        int failures = 0;
        qint64 notBefore = 0;
        qint64 lastSeen = 0;
    };

    void Refill(qint64 now);
    qint64 ReadyAt(const Entry& entry, qint64 now) const;
    void Remember(Peer peer, const PeerRecord& record);

    int maxWaiting_;
    std::deque<Entry> waiting_;
    std::optional<Entry> running_;
    QHash<Peer, PeerRecord> peers_;
    int budget_ = FailureBudget;
    qint64 refilledAt_ = 0;
};
