// The order and the brakes of passcode checks, on a clock of the test's own:
// one check at a time, a peer that failed waits longer each time without
// holding up the others, and all peers together fail only within a budget.
#include <gtest/gtest.h>

#include "linkor/context/manager/PasscodeGate.h"

namespace {

using Ticket = PasscodeGate::Ticket;

constexpr PasscodeGate::Peer Guesser = 100;
constexpr PasscodeGate::Peer Good = 200;

// Runs the next check at now and reports its outcome; the ticket run, or 0.
Ticket RunOne(PasscodeGate& gate, qint64 now, bool trusted) {
    const std::optional<Ticket> ticket = gate.Next(now);
    if (!ticket) {
        return 0;
    }
    gate.Done(*ticket, trusted, now);
    return *ticket;
}

TEST(PasscodeGate, ChecksRunOneAtATimeInTheOrderTheyCame) {
    PasscodeGate gate(4);
    ASSERT_TRUE(gate.Enqueue(1, Good));
    ASSERT_TRUE(gate.Enqueue(2, Guesser));
    ASSERT_TRUE(gate.Enqueue(3, Good));
    ASSERT_TRUE(gate.Enqueue(4, Guesser));
    EXPECT_FALSE(gate.Enqueue(5, Good)) << "no more than the limit wait";

    EXPECT_EQ(gate.Next(0), std::optional<Ticket>(1));
    EXPECT_EQ(gate.Next(0), std::nullopt) << "one runs already";
    EXPECT_EQ(gate.WaitMs(0), std::nullopt) << "its end is the next event";
    gate.Done(1, true, 0);
    gate.Cancel(2);
    EXPECT_EQ(RunOne(gate, 0, true), 3u) << "a cancelled check never runs";
    EXPECT_EQ(RunOne(gate, 0, true), 4u);
    EXPECT_EQ(gate.Waiting(), 0);
    EXPECT_EQ(gate.WaitMs(0), std::nullopt);
}

TEST(PasscodeGate, AFailedPeerWaitsLongerEachTimeWhileOthersGoAhead) {
    PasscodeGate gate(16);
    qint64 now = 0;
    qint64 previousDelay = 0;
    Ticket ticket = 1;
    for (int failure = 1; failure <= 8; ++failure) {
        ASSERT_TRUE(gate.Enqueue(ticket, Guesser));
        ASSERT_EQ(RunOne(gate, now, false), ticket) << "failure " << failure;
        ++ticket;

        // The guesser's next check waits; a good one that came after it
        // runs at once.
        ASSERT_TRUE(gate.Enqueue(ticket, Guesser));
        ASSERT_TRUE(gate.Enqueue(ticket + 1, Good));
        EXPECT_EQ(RunOne(gate, now, true), ticket + 1) << "failure " << failure;
        const std::optional<qint64> delay = gate.WaitMs(now);
        ASSERT_TRUE(delay.has_value());
        EXPECT_GE(*delay, previousDelay) << "failure " << failure;
        EXPECT_LE(*delay, PasscodeGate::MaxPeerDelayMs) << "failure " << failure;
        EXPECT_EQ(gate.Next(now + *delay - 1), std::nullopt) << "failure " << failure;
        previousDelay = *delay;
        // Long enough for the budget to be whole again.
        now +=
            std::max<qint64>(*delay, PasscodeGate::FailureBudget * PasscodeGate::FailureRefillMs);
        gate.Cancel(ticket);
        ticket += 2;
    }
    EXPECT_EQ(previousDelay, PasscodeGate::MaxPeerDelayMs) << "the delay stops growing";

    // A trusted passcode from the same process clears its record.
    ASSERT_TRUE(gate.Enqueue(ticket, Guesser));
    ASSERT_EQ(RunOne(gate, now, true), ticket);
    ASSERT_TRUE(gate.Enqueue(ticket + 1, Guesser));
    EXPECT_EQ(gate.WaitMs(now), std::optional<qint64>(0));
}

TEST(PasscodeGate, PeersThatHaveNotFailedGoBeforeThoseThatHave) {
    PasscodeGate gate(16);
    constexpr int Guessers = 4;
    for (int i = 0; i < Guessers; ++i) {
        ASSERT_TRUE(gate.Enqueue(Ticket(i + 1), Guesser + i));
        ASSERT_EQ(RunOne(gate, 0, false), Ticket(i + 1));
    }
    // Long after their delays, the guessers ask again, then a good one.
    const qint64 later = PasscodeGate::MaxPeerDelayMs;
    for (int i = 0; i < Guessers; ++i) {
        ASSERT_TRUE(gate.Enqueue(Ticket(10 + i), Guesser + i));
    }
    ASSERT_TRUE(gate.Enqueue(99, Good));
    EXPECT_EQ(RunOne(gate, later, true), 99u);
    EXPECT_EQ(RunOne(gate, later, false), 10u) << "then the others in the order they came";
}

TEST(PasscodeGate, FailuresOfAllPeersTogetherStayWithinABudgetThatRefills) {
    PasscodeGate gate(64);
    // Every guess from a process of its own, so no peer's record slows them.
    Ticket ticket = 1;
    for (; ticket <= 40; ++ticket) {
        ASSERT_TRUE(gate.Enqueue(ticket, PasscodeGate::Peer(1000 + ticket)));
    }
    int failed = 0;
    while (RunOne(gate, 0, false) != 0 && failed < 40) {
        ++failed;
    }
    EXPECT_EQ(failed, PasscodeGate::FailureBudget);
    EXPECT_EQ(gate.WaitMs(0), std::optional<qint64>(PasscodeGate::FailureRefillMs));

    // Over a minute only what refills fails, whoever asks.
    const int minuteMs = 60000;
    for (qint64 now = 0; now <= minuteMs && failed < 1000; now += 50) {
        failed += RunOne(gate, now, false) != 0 ? 1 : 0;
        if (gate.Waiting() < 8) {
            ASSERT_TRUE(gate.Enqueue(ticket, PasscodeGate::Peer(1000 + ticket)));
            ++ticket;
        }
    }
    EXPECT_LE(failed, PasscodeGate::FailureBudget + minuteMs / PasscodeGate::FailureRefillMs);
    EXPECT_GE(failed, minuteMs / PasscodeGate::FailureRefillMs);
}

TEST(PasscodeGate, ACheckWhoseConnectionLeftWhileItRanStillCounts) {
    PasscodeGate gate(4);
    ASSERT_TRUE(gate.Enqueue(1, Guesser));
    ASSERT_EQ(gate.Next(0), std::optional<Ticket>(1));
    gate.Cancel(1);
    gate.Done(1, false, 0);
    ASSERT_TRUE(gate.Enqueue(2, Guesser));
    EXPECT_EQ(gate.WaitMs(0), std::optional<qint64>(PasscodeGate::FirstPeerDelayMs));
}

}  // namespace
