// The rules of the shared context, through the in-process implementation:
// who may join and change it, atomic commits, and who hears of a change.
#include <gtest/gtest.h>

#include "linkor/context/InProcessContextor.h"

namespace {

const QString Passcode = QStringLiteral("QVN-CCOW-DEMO-PASSCODE");

// Names and values are read as UTF-8 and added in list order. An empty list gives an empty
// collection, which a test can commit to clear the context.
IContextItemCollection Items(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    IContextItemCollection items;
    for (const auto& [name, value] : pairs) {
        items.Add(IContextItem(QString::fromUtf8(name), QString::fromUtf8(value)));
    }
    return items;
}

class ContextRules : public testing::Test {
  protected:
    // Each call joins a further participant to the fixture's one context, all under the same
    // label. Destroying the returned control makes that participant leave, even in the middle of a
    // change.
    std::unique_ptr<InProcessContextorControl> Joined(const QString& passcode = Passcode) {
        auto control = context.NewControl();
        control->Run(QStringLiteral("TestApp#"), passcode, true, QStringLiteral("*"));
        return control;
    }

    // GoogleTest builds a new fixture for each test, so no context carries over. The controls live
    // in the test bodies and are gone before this manager is destroyed.
    InProcessContextManager context{PasscodeTrust({PasscodeTrust::MakeVerifier(Passcode)})};
};

TEST_F(ContextRules, PasscodeDecidesWhetherAParticipantMayJoinAndChange) {
    auto writer = Joined();
    EXPECT_EQ(writer->GetPrivilege(), TContextPrivilege::Set);
    // Joining without a passcode is allowed, but gives the right to read only.
    auto reader = Joined(QString());
    EXPECT_EQ(reader->GetPrivilege(), TContextPrivilege::Get);
    EXPECT_THROW(reader->StartContextChange(), EContextorError);

    auto wrong = context.NewControl();
    EXPECT_THROW(wrong->Run(QStringLiteral("TestApp#"), QStringLiteral("QVN-CCOW-GUESS"), true,
                            QStringLiteral("*")),
                 EContextorError);
    EXPECT_THROW(wrong->CurrentContext(), EContextorError);
    // The refused control is not counted: the writer and the reader make 2.
    EXPECT_EQ(context.Core().ParticipantCount(), 2);

    auto unjoined = context.NewControl();
    EXPECT_THROW(unjoined->StartContextChange(), EContextorError);
    // A control joins once; a second Run is refused even with the right passcode.
    EXPECT_THROW(writer->Run(QStringLiteral("TestApp#"), Passcode, true, QStringLiteral("*")),
                 EContextorError);
}

TEST_F(ContextRules, ACommitReplacesTheContextAndOnlyTheOthersHearOfIt) {
    auto writer = Joined();
    auto reader = Joined(QString());
    int writerHeard = 0;
    std::vector<IContextItemCollection> readerHeard;
    writer->OnCommitted = [&](TContextorControl&, const IContextItemCollection&) { ++writerHeard; };
    // The sizes are checked right after the commits with no event loop run in between, so this
    // handler must have run by the time EndContextChange returns.
    reader->OnCommitted = [&](TContextorControl&, const IContextItemCollection& items) {
        readerHeard.push_back(items);
    };

    writer->StartContextChange();
    writer->EndContextChange(true, Items({{"user.co.name", "ONE"}, {"user.id.logon.zeid", "Z1"}}));
    writer->StartContextChange();
    // Leaves out the user.id.logon.zeid of the commit before. It must be gone from the context
    // afterwards, because a commit replaces the items and does not merge them.
    writer->EndContextChange(true, Items({{"user.co.name", "TWO"}}));

    EXPECT_EQ(reader->CurrentContext(), Items({{"user.co.name", "TWO"}}));
    EXPECT_EQ(writerHeard, 0);
    ASSERT_EQ(readerHeard.size(), 2u);
    EXPECT_EQ(readerHeard.back(), Items({{"user.co.name", "TWO"}}));

    // Suspending stops the notices, not the reading: the count stays at 2 through the third
    // commit, yet the reader sees the new, empty context.
    reader->Suspend();
    writer->StartContextChange();
    writer->EndContextChange(true, Items({}));
    EXPECT_EQ(readerHeard.size(), 2u);
    EXPECT_EQ(reader->CurrentContext().Count(), 0);
}

TEST_F(ContextRules, AChangeNotCommittedLeavesTheContextAsItWas) {
    auto writer = Joined();
    writer->StartContextChange();
    writer->EndContextChange(true, Items({{"user.co.name", "KEPT"}}));
    const IContextItemCollection kept = Items({{"user.co.name", "KEPT"}});

    writer->StartContextChange();
    writer->EndContextChange(false, Items({{"user.co.name", "DROPPED"}}));
    EXPECT_EQ(writer->CurrentContext(), kept);

    // A participant that goes away in the middle of its change.
    auto leaving = Joined();
    leaving->StartContextChange();
    auto other = Joined();
    EXPECT_THROW(other->StartContextChange(), EContextorError);
    // Destroying the control has to release its open change, or the start below would be refused
    // like the one above.
    leaving.reset();
    EXPECT_EQ(other->CurrentContext(), kept);
    other->StartContextChange();

    // Items over the bounds are refused whole; the change stays open.
    IContextItemCollection tooLong = Items({{"user.co.name", "X"}});
    // One character over the limit, behind a valid first item. If the items were taken one by one,
    // the "X" would show up in the context.
    tooLong.Add(IContextItem(QStringLiteral("user.id.logon.zeid"),
                             QString(ContextLimits::MaxValueLength + 1, QLatin1Char('z'))));
    EXPECT_THROW(other->EndContextChange(true, tooLong), EContextorError);
    EXPECT_THROW(other->EndContextChange(true, Items({{"", "nameless"}})), EContextorError);
    EXPECT_EQ(other->CurrentContext(), kept);
    // Needs no new start, because the two refused ends did not close the change. This one does, so
    // the end after the next check is refused.
    other->EndContextChange(true, Items({{"user.co.name", "NEXT"}}));
    EXPECT_EQ(writer->CurrentContext(), Items({{"user.co.name", "NEXT"}}));
    EXPECT_THROW(other->EndContextChange(true, kept), EContextorError);
}

TEST(ContextCore, AnAbandonedChangeFreesTheContextAndItsLateEndIsToldWhy) {
    ContextManagerCore core(PasscodeTrust({PasscodeTrust::MakeVerifier(Passcode)}));
    const auto stopped = core.Join(QStringLiteral("Stopped#"), Passcode);
    const auto other = core.Join(QStringLiteral("Other#"), Passcode);
    const QString reason = QStringLiteral("abandoned for the test");

    EXPECT_FALSE(core.AbandonChange(stopped, reason)) << "it was not changing";
    core.StartChange(stopped);
    EXPECT_THROW(core.StartChange(other), EContextorError);
    EXPECT_FALSE(core.AbandonChange(other, reason)) << "only the one changing loses it";
    EXPECT_TRUE(core.AbandonChange(stopped, reason));
    EXPECT_EQ(core.Changing(), std::nullopt);

    // The other participant holds the change when the late end arrives, so that end must neither
    // commit its own items nor close this change.
    core.StartChange(other);
    try {
        core.EndChange(stopped, true, Items({{"user.co.name", "LATE"}}));
        FAIL() << "the late end was taken";
    } catch (const EContextorError& refused) {
        EXPECT_EQ(refused.Message(), reason);
    }
    core.EndChange(other, true, Items({{"user.co.name", "OTHER"}}));
    EXPECT_EQ(core.Current(), Items({{"user.co.name", "OTHER"}}));

    // Told once; a new change of its own goes as usual.
    EXPECT_THROW(core.EndChange(stopped, false, {}), EContextorError);
    // The abandoned change left no lasting mark: the same participant may start and commit again
    // without joining anew.
    core.StartChange(stopped);
    core.EndChange(stopped, true, Items({{"user.co.name", "AGAIN"}}));
    EXPECT_EQ(core.Current(), Items({{"user.co.name", "AGAIN"}}));
}

TEST(PasscodeTrust, VerifiersMatchOnlyTheirPasscodeAndBadOnesAreSkipped) {
    const QString verifier = PasscodeTrust::MakeVerifier(Passcode);
    EXPECT_FALSE(verifier.contains(Passcode));
    // Two verifiers of one passcode differ, so they cannot be compared as text; Trusts has to do
    // the matching.
    EXPECT_NE(verifier, PasscodeTrust::MakeVerifier(Passcode));
    // Five entries go in and one counts. An entry that cannot be used is dropped without an
    // exception and without spoiling the good one beside it.
    const PasscodeTrust trust({verifier, QStringLiteral("pbkdf2-sha256$10$c2FsdA==$aGFzaA=="),
                               QStringLiteral("plain-passcode"),
                               QStringLiteral("pbkdf2-sha256$x$$"), QString()});
    EXPECT_EQ(trust.Count(), 1);
    EXPECT_TRUE(trust.Trusts(Passcode));
    EXPECT_FALSE(trust.Trusts(Passcode.toLower()));
    EXPECT_FALSE(trust.Trusts(QString()));
    // With no verifiers at all, no passcode is trusted.
    EXPECT_FALSE(PasscodeTrust().Trusts(Passcode));
}

}  // namespace
