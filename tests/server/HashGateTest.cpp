// The hashing gate: a bounded number of attempts hash at once, the rest wait
// in one bounded queue, and freed places go to the addresses in turn.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "linkor/server/HashGate.h"

namespace {

constexpr int WaitLimitMs = 10000;

// Enters attempts and holds their tickets; an attempt hashes while held.
class Attempts {
  public:
    explicit Attempts(HashGate& gate) : gate_(gate) {}
    // The tickets still held go without passing their places on to
    // attempts that would start after the gate has gone.
    ~Attempts() { gate_.Stop(); }
    Attempts(const Attempts&) = delete;
    Attempts& operator=(const Attempts&) = delete;

    bool Enter(const std::string& address) {
        return gate_.Enter(QString::fromStdString(address),
                           [this, address](const HashGate::TicketPtr& ticket) {
                               started_.push_back(address);
                               held_.emplace_back(address, ticket);
                           });
    }

    // Ends the oldest running attempt of `address` and waits for the place
    // to pass on; the address that got it, or "" when none did.
    std::string Finish(const std::string& address) {
        const auto it = std::find_if(held_.begin(), held_.end(),
                                     [&address](const auto& h) { return h.first == address; });
        if (it == held_.end()) {
            return "(" + address + " holds no place)";
        }
        const std::size_t before = started_.size();
        held_.erase(it);
        const QDeadlineTimer limit(WaitLimitMs);
        while (started_.size() == before && !limit.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return started_.size() > before ? started_.back() : std::string();
    }

    const std::vector<std::string>& Started() const { return started_; }

  private:
    HashGate& gate_;
    std::vector<std::string> started_;
    std::vector<std::pair<std::string, HashGate::TicketPtr>> held_;
};

TEST(HashGate, FreedPlacesGoToTheAddressesInTurnNotInArrivalOrder) {
    HashGate gate(2);
    Attempts attempts(gate);
    for (const char* address : {"A", "A", "A", "A", "B", "B", "B", "C"}) {
        ASSERT_TRUE(attempts.Enter(address)) << address;
    }
    ASSERT_EQ(attempts.Started(), std::vector<std::string>({"A", "A"}))
        << "two places in all: the others wait, whatever their address";
    struct Step {
        const char* finishes;
        const char* next;
        const char* why;
    };
    const Step steps[] = {
        {"A", "B", "B and C hash nothing yet; B came first"},
        {"A", "C", "C hashes nothing yet, A and B one each"},
        {"B", "A", "A and B hash nothing now; A was served longer ago"},
        {"C", "B", "B was served longer ago than C"},
        {"A", "A", "only A still waits"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(attempts.Finish(step.finishes), step.next) << step.why;
    }
}

TEST(HashGate, AnAddressWithoutRecentFailuresGoesBeforeFailingOnes) {
    HashGate gate(1);
    gate.SetStanding([](const QString& address) { return address == "good" ? 0 : 5; });
    Attempts attempts(gate);
    for (const char* address : {"first", "A", "B", "good", "C"}) {
        ASSERT_TRUE(attempts.Enter(address)) << address;
    }
    EXPECT_EQ(attempts.Finish("first"), "good") << "it came after A and B, but has no failures";
    EXPECT_EQ(attempts.Finish("good"), "A") << "then the others in turn";
    EXPECT_EQ(attempts.Finish("A"), "B");
}

TEST(HashGate, TheQueueIsBoundedOverAllAddresses) {
    HashGate gate(1, 2);
    Attempts attempts(gate);
    EXPECT_TRUE(attempts.Enter("A"));
    EXPECT_TRUE(attempts.Enter("B"));
    EXPECT_TRUE(attempts.Enter("C"));
    EXPECT_FALSE(attempts.Enter("D")) << "the queue is full, though D has waited for nothing";
    EXPECT_EQ(attempts.Finish("A"), "B");
    EXPECT_TRUE(attempts.Enter("D")) << "a place in the queue came free";
}

TEST(HashGate, OneAddressHoldsOnlyItsShareOfThePlaces) {
    HashGate gate(8);
    Attempts attempts(gate);
    for (int i = 0; i < HashGate::RunningPerAddress + HashGate::WaitingPerAddress; ++i) {
        EXPECT_TRUE(attempts.Enter("A"));
    }
    EXPECT_FALSE(attempts.Enter("A")) << "A's share of the queue is full";
    EXPECT_EQ(attempts.Started().size(), static_cast<std::size_t>(HashGate::RunningPerAddress));
    EXPECT_TRUE(attempts.Enter("B")) << "free places serve another address at once";
    EXPECT_EQ(attempts.Started().back(), "B");
}

}  // namespace
