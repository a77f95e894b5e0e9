// The connect's side of the shared context, against scripted servers and the
// in-process context: the hand-over of a newly signed-on user, and the
// sign-on from a user already in the context.
#include <gtest/gtest.h>

#include "linkor/client/SharedContext.h"
#include "linkor/client/Trpcl.h"
#include "linkor/context/InProcessContextor.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/ServerProcedures.h"
#include "tests/signon/Conversation.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/support/ScriptedSignonUserInterface.h"

using namespace ServerProcedure;

namespace {

const QString Passcode = QStringLiteral("QVN-CCOW-DEMO-PASSCODE");
const QString AppProc = QStringLiteral("APP PROC");
// The whole entry as the scripted user interface records a shown message, prefix included, so it
// can be looked up in ui.Shown.
const QString ProblemShown = QStringLiteral("message: ") + ContextorRunProblem;

// A silent sign-on with a Contextor attached: no division step.
std::vector<Exchange> SignOnWithContextor(const QStringList& avCodeAnswer = {"42", "0", "0", ""}) {
    // The exchanges are in the order the component sends them, and tests append what follows with
    // +. An AvCode answer starting with "42" signs the user on; the refusal tests start it with
    // "0" and add a text.
    return {{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0"}, {}},
            {AvCode, avCodeAnswer, {}},
            {GetUserInfo, UserDetails(), {}},
            {GetLinkorInfo, {"0"}, {}}};
}

// The first line of the answer becomes the shared token and the second the shared logon, as the
// publishing test checks.
const Exchange CcowToken{GetCcowToken, {"ZQRTOKEN1", "42^DOM.SAMPLE"}, {}};
// The passcode arrives in two parts that are joined: "QVN-CCOW-" and "DEMO-PASSCODE" give exactly
// Passcode, which the in-process context trusts.
const Exchange VaultParam{CcowVaultParam, {"QVN-CCOW-", "DEMO-PASSCODE"}, {}};
const Exchange EmptyContext{CreateContext, {"1"}, {}};
const Exchange AppCall{AppProc, {"done"}, {}};

// The order matters, because tests compare whole collections. The first two values are the
// CcowToken answer with its lines swapped. It serves both as the expected result of a hand-over
// and as the starting context for a sign-on.
IContextItemCollection PublishedByHandOver() {
    IContextItemCollection items;
    items.Add(IContextItem(CCOWItem::LogonId, QStringLiteral("42^DOM.SAMPLE")));
    items.Add(IContextItem(CCOWItem::Token, QStringLiteral("ZQRTOKEN1")));
    items.Add(IContextItem(CCOWItem::LogonName, QStringLiteral("DOE,JANE")));
    items.Add(IContextItem(CCOWItem::Zeid, QStringLiteral("Z123")));
    items.Add(IContextItem(CCOWItem::CoName, QStringLiteral("DOE,JANE")));
    return items;
}

// The shared user outlives any one component. If it were left over from an earlier test, a
// component would take the user as already published and skip the hand-over calls its script
// expects.
void ForgetSharedUser() {
    SharedContextToken().clear();
    SharedContextLogon().clear();
    ContextorPasscodePart(0).clear();
    ContextorPasscodePart(1).clear();
}

class HandOver : public testing::Test {
  protected:
    void SetUp() override {
        ForgetSharedUser();
        // Controls that the connect creates for itself now come from this fixture's context
        // instead of a real manager.
        previousFactory_ = InstallContextorFactory(context.Factory());
        // The application's contextor joins without a passcode and so may only read. Publishing a
        // user therefore takes a second control that joins with the passcode from the server.
        contextor->Run(QStringLiteral("TestApp#"), QString(), true, QStringLiteral("*"));
        // A participant does not hear its own commits, so this counts changes made by others, the
        // hand-over included.
        contextor->OnCommitted = [this](TContextorControl&, const IContextItemCollection&) {
            ++commitsSeen;
        };
        component.SetServer(QStringLiteral("127.0.0.1"));
        component.SetContextor(contextor.get());
    }
    void TearDown() override {
        // The installed factory belongs to context, which is destroyed with the fixture, so the
        // previous one has to be back before that.
        InstallContextorFactory(std::move(previousFactory_));
        ForgetSharedUser();
    }
    // The component need not be connected: Call signs on first, which is how these tests set off
    // the hand-over. The parameter is set beforehand so a test can tell whether the steps in
    // between disturbed it.
    void CallApp(TRPCLinkor& on, Conversation& server) {
        on.SetListenerPort(server.Port());
        on.SetRemoteProcedure(AppProc);
        on.Param()[0]->SetPType(TParamType::literal);
        on.Param()[0]->SetValue(QStringLiteral("hello"));
        on.Call();
    }
    // Plays another program that has already shared a user. The temporary writer leaves on return,
    // but the context keeps its items. Its commit also reached the fixture's handler, so the
    // counter goes back to 0 and tests count later commits alone.
    void Publish(const IContextItemCollection& items) {
        auto writer = context.NewControl();
        writer->Run(QStringLiteral("Other#"), Passcode, true, QStringLiteral("*"));
        writer->StartContextChange();
        writer->EndContextChange(true, items);
        commitsSeen = 0;
    }

    RegistrySandbox registry;
    ScriptedSignonUserInterface ui;
    ScopedSignonUserInterface installed{ui};
    InProcessContextManager context{PasscodeTrust({PasscodeTrust::MakeVerifier(Passcode)})};
    // Declared after context and before component, so it is destroyed in between: component holds
    // a plain pointer to it, and it is itself a participant of context.
    std::unique_ptr<InProcessContextorControl> contextor = context.NewControl();
    int commitsSeen = 0;
    TRPCLinkor component;

  private:
    ContextorFactory previousFactory_;
};

TEST_F(HandOver, PublishesTheNewUserOnceAndTheApplicationsCallGoesOutAsSet) {
    Conversation server(SignOnWithContextor() +
                        std::vector<Exchange>{CcowToken, VaultParam, EmptyContext, AppCall});
    component.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
    // Results are kept between calls, so the application's answer is looked up as the last line
    // rather than the first.
    component.SetClearResults(false);
    component.Results() = QStringList{"kept"};

    CallApp(component, server);

    // The two hand-over calls come after the user's details are known and before CreateContext,
    // with the application's call last.
    EXPECT_EQ(server.Trace(), QStringList({SignonSetup, AvCode, GetUserInfo, GetLinkorInfo,
                                           GetCcowToken, CcowVaultParam, CreateContext, AppProc}));
    // "hello" was already set as a parameter when the hand-over made its calls on this component.
    // It must not leak into them, and it must still be there for the application's call.
    EXPECT_TRUE(server.RequestFor(GetCcowToken).params.isEmpty());
    EXPECT_TRUE(server.RequestFor(CcowVaultParam).params.isEmpty());
    const Request call = server.RequestFor(AppProc);
    ASSERT_EQ(call.params.size(), 1);
    EXPECT_EQ(call.params.at(0).value, QStringLiteral("hello"));
    EXPECT_EQ(component.Results().last(), QStringLiteral("done"));
    EXPECT_EQ(component.RemoteProcedure(), AppProc);

    // Exactly the five items, in order; the two name items alike.
    const IContextItemCollection published = contextor->CurrentContext();
    EXPECT_EQ(published, PublishedByHandOver());
    EXPECT_EQ(published.Item(2).Value(), published.Item(4).Value());
    // All five items arrive in one commit, so other programs never see a half-described user.
    EXPECT_EQ(commitsSeen, 1);
    EXPECT_EQ(context.Core().ParticipantCount(), 1) << "the hand-over's control is released";
    EXPECT_EQ(SharedContextToken(), QStringLiteral("ZQRTOKEN1"));
    EXPECT_EQ(SharedContextLogon(), QStringLiteral("42^DOM.SAMPLE"));
    EXPECT_EQ(component.CCOWLogonIDName(), CCOWItem::LogonId);
    EXPECT_EQ(component.CCOWLogonIDValue(), QStringLiteral("42^DOM.SAMPLE"));
    EXPECT_EQ(component.CCOWLogonNameValue(), QStringLiteral("DOE,JANE"));
    EXPECT_EQ(component.CCOWLogonZeidValue(), QStringLiteral("Z123"));
    EXPECT_TRUE(component.WasUserDefined());
    // This component put the user into the context rather than taking it from there, so the flag
    // is false even though the user is defined.
    EXPECT_FALSE(SignedOnFromSharedContext(component));
    EXPECT_FALSE(ui.Shown.contains(ProblemShown));
    EXPECT_TRUE(component.RPCLError().isEmpty());

    // A second component of the program signs on and publishes nothing.
    Conversation second(SignOnWithContextor() + std::vector<Exchange>{EmptyContext, AppCall});
    TRPCLinkor next;
    next.SetServer(QStringLiteral("127.0.0.1"));
    next.SetContextor(contextor.get());
    next.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
    CallApp(next, second);
    // Six calls instead of eight: the shared token is already set, so neither GetCcowToken nor
    // CcowVaultParam is sent. The commit count below stays at 1.
    EXPECT_EQ(second.Trace(), QStringList({SignonSetup, AvCode, GetUserInfo, GetLinkorInfo,
                                           CreateContext, AppProc}));
    EXPECT_EQ(commitsSeen, 1);
}

TEST_F(HandOver, AnUntrustedPasscodeShowsTheProblemOnceAndTheConnectGoesOn) {
    // The parts join to "QVN-CCOW-GUESSED", for which the context has no verifier, so the
    // hand-over's own control is refused when it joins.
    const Exchange otherVault{CcowVaultParam, {"QVN-CCOW-", "GUESSED"}, {}};
    Conversation server(SignOnWithContextor() +
                        std::vector<Exchange>{CcowToken, otherVault, EmptyContext, AppCall});
    component.SetAccessVerifyCodes(QStringLiteral("acc;ver"));

    CallApp(component, server);

    EXPECT_EQ(ui.Shown.count(ProblemShown), 1);
    // A failed hand-over costs the user the sharing, not the connection: the application's call
    // still goes out last, and the context stays empty.
    EXPECT_TRUE(component.Connected());
    EXPECT_EQ(server.Trace().last(), AppProc);
    EXPECT_EQ(contextor->CurrentContext().Count(), 0);
    EXPECT_EQ(commitsSeen, 0);
    EXPECT_FALSE(component.WasUserDefined());
    EXPECT_TRUE(component.CCOWLogonIDValue().isEmpty());
    // The one participant left is the fixture's contextor.
    EXPECT_EQ(context.Core().ParticipantCount(), 1);
}

TEST_F(HandOver, AServerThatIssuesNoTokenEndsTheHandOverSilently) {
    // No answer lines, just an error text, as from a server that lacks the procedure.
    const Exchange refused{GetCcowToken, {}, "Remote procedure doesn't exist on the server."};
    Conversation server(SignOnWithContextor() +
                        std::vector<Exchange>{refused, EmptyContext, AppCall});
    component.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
    int failures = 0;
    // The application's handler must not hear of a failure in a call it did not make.
    component.OnRPCLFailure = [&](TRPCLinkor&) { ++failures; };

    CallApp(component, server);

    // Without a token there is nothing to publish, so CcowVaultParam is not asked and the sign-on
    // moves straight to CreateContext.
    EXPECT_EQ(server.Trace(), QStringList({SignonSetup, AvCode, GetUserInfo, GetLinkorInfo,
                                           GetCcowToken, CreateContext, AppProc}));
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(component.RPCLError().isEmpty());
    EXPECT_TRUE(ui.Shown.isEmpty()) << ui.Shown.join('\n').toStdString();
    EXPECT_TRUE(SharedContextToken().isEmpty());
    EXPECT_EQ(contextor->CurrentContext().Count(), 0);
    // The handler has to be in place again after the hand-over, or the application would miss
    // later failures of its own calls.
    ASSERT_TRUE(component.OnRPCLFailure);
}

TEST_F(HandOver, AUserInTheContextSignsOnSilentlyWithTheTokenAsApplicationHandle) {
    // The user must be in the context before the call. No access and verify codes are set in this
    // test, so the context is the source of the sign-on.
    Publish(PublishedByHandOver());
    Conversation server(SignOnWithContextor() + std::vector<Exchange>{EmptyContext, AppCall});

    CallApp(component, server);

    EXPECT_EQ(server.Trace(), QStringList({SignonSetup, AvCode, GetUserInfo, GetLinkorInfo,
                                           CreateContext, AppProc}));
    // The token takes the place of the codes as the first parameter of AvCode.
    EXPECT_EQ(server.RequestFor(AvCode).params.value(0).value, QStringLiteral("ZQRTOKEN1"));
    EXPECT_EQ(ui.SignonWindowsShown, 0);
    EXPECT_EQ(component.LogIn()->Mode(), TLoginMode::lmAppHandle);
    EXPECT_EQ(component.Contextor(), contextor.get());
    EXPECT_TRUE(SignedOnFromSharedContext(component));
    EXPECT_EQ(SharedContextToken(), QStringLiteral("ZQRTOKEN1"));
    EXPECT_TRUE(component.WasUserDefined());
    EXPECT_EQ(component.CCOWLogonNameValue(), QStringLiteral("DOE,JANE"));
    // The user came from the context, so nothing is published back to it.
    EXPECT_EQ(commitsSeen, 0);
}

TEST_F(HandOver, ARefusedTokenFallsBackToTheSignOnWindowWithoutTheContext) {
    Publish(PublishedByHandOver());
    // The first two exchanges are the attempt with the token, which the server refuses. The second
    // SignonSetup starts over for the sign-on window, where the script then cancels, and that
    // makes SetConnected throw.
    Conversation server({{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0"}, {}},
                         {AvCode, {"0", "0", "0", "Not a valid application handle."}, {}},
                         {SignonSetup, {"SRV", "VOL", "UCI", "", "", "0"}, {}},
                         {IntroMsg, {"Welcome"}, {}}});
    ui.WindowScript.push_back({ScriptedSignonUserInterface::WindowAction::Kind::Cancel});
    component.SetListenerPort(server.Port());

    EXPECT_THROW(component.SetConnected(true), ELinkorError);

    EXPECT_EQ(ui.SignonWindowsShown, 1);
    EXPECT_EQ(component.Contextor(), contextor.get()) << "dropped for that sign-on only";
    // The refused token is not remembered as the shared one, but the context keeps its five items
    // because no new user has signed on to replace them.
    EXPECT_TRUE(SharedContextToken().isEmpty());
    EXPECT_EQ(contextor->CurrentContext(), PublishedByHandOver());
}

TEST_F(HandOver, AUserSignedOnInTheWindowAfterARefusedTokenReplacesTheOneInTheContext) {
    Publish(PublishedByHandOver());
    const Exchange fresh{GetCcowToken, {"ZQRTOKEN2", "42^DOM.SAMPLE"}, {}};
    // DivisionGet is asked here, unlike in the silent sign-ons, because the contextor is set aside
    // while the window signs the user on. It is back in time for the hand-over that follows.
    Conversation server({{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0"}, {}},
                         {AvCode, {"0", "0", "0", "Not a valid application handle."}, {}},
                         {SignonSetup, {"SRV", "VOL", "UCI", "", "", "0"}, {}},
                         {IntroMsg, {"Welcome"}, {}},
                         {AvCode, {"42", "0", "0", ""}, {}},
                         {GetUserInfo, UserDetails(), {}},
                         {GetLinkorInfo, {"0"}, {}},
                         {DivisionGet, {"0"}, {}},
                         fresh,
                         VaultParam,
                         EmptyContext});
    ui.WindowScript.push_back(ScriptedSignonUserInterface::Ok("acc", "ver"));
    component.SetListenerPort(server.Port());

    component.SetConnected(true);

    EXPECT_TRUE(component.Connected());
    EXPECT_EQ(ui.SignonWindowsShown, 1);
    // Eight exchanges come first, four up to IntroMsg and four from AvCode to DivisionGet, so the
    // hand-over's calls are at positions 8 and 9.
    EXPECT_EQ(server.Trace().mid(8, 2), QStringList({GetCcowToken, CcowVaultParam}));
    const IContextItem* token = contextor->CurrentContext().Present(CCOWItem::Token);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->Value(), QStringLiteral("ZQRTOKEN2"));
    // One commit was enough to put ZQRTOKEN2 where ZQRTOKEN1 had been.
    EXPECT_EQ(commitsSeen, 1);
}

}  // namespace
