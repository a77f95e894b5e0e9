// The component's questions about the shared user, as one table of cases
// against the in-process context: GetCCOWtoken, WasUserDefined,
// IsUserCleared and IsUserContextPending.
#include <gtest/gtest.h>

#include "linkor/client/SharedContext.h"
#include "linkor/client/Trpcl.h"
#include "linkor/context/InProcessContextor.h"
#include "tests/support/RegistrySandbox.h"

namespace {

// Serves both sides: the context is built with its verifier, and the publisher joins with the
// passcode itself. The contextor under test joins with an empty one.
const QString Passcode = QStringLiteral("QVN-CCOW-DEMO-PASSCODE");

using Pairs = std::vector<std::pair<QString, QString>>;

IContextItemCollection Items(const Pairs& pairs) {
    IContextItemCollection items;
    for (const auto& [name, value] : pairs) {
        items.Add(IContextItem(name, value));
    }
    return items;
}

// The user the context holds in most cases: what a hand-over publishes.
Pairs Published() {
    return {{CCOWItem::LogonId, "101^AUTH.QVN.SAMPLE"},
            {CCOWItem::Token, "ZQRTOKEN"},
            {CCOWItem::LogonName, "LINKOR,DEMO"},
            {CCOWItem::Zeid, "1000000101V100101"},
            {CCOWItem::CoName, "LINKOR,DEMO"}};
}

// The cases fill the fields by position, so a new field in the middle shifts every value behind it
// in the table. The expected answers hold for the order in which the test asks its questions,
// since asking can itself change what the component knows.
struct QuestionCase {
    const char* what;
    bool attached;   // the component has a Contextor
    Pairs context;   // what the shared context holds
    bool readFirst;  // the sign-on read the context (GetCCOWtoken) before the questions
    QString userName;
    Pairs proposed;  // the items asked about with IsUserContextPending
    QString token;   // GetCCOWtoken's answer
    bool pending;
    bool cleared;
    bool defined;  // WasUserDefined once all three questions were asked
};

// Each case fixes one combination of context, earlier read and proposal. For example, with
// User.Name "Linkor,Demo" and a proposed user.co.name "LINKOR,DEMO" the change is pending, because
// the comparison respects case. Where readFirst is false although a user is published, the same
// kind of proposal isn't pending, yet the user counts as defined at the end. A case inserted in
// the middle renames the ones after it, as the test names carry the index.
const QuestionCase Cases[] = {
    {"no Contextor: nothing is read, nothing is pending",
     false,
     Published(),
     true,
     "LINKOR,DEMO",
     {{CCOWItem::LogonId, "999^ELSEWHERE"}},
     "",
     false,
     false,
     false},
    {"an empty context has no user", true, {}, false, "", {}, "", false, true, false},
    {"a context without the logon identity is cleared",
     true,
     {{CCOWItem::CoName, "LINKOR,DEMO"}, {CCOWItem::Token, ""}},
     true,
     "",
     {},
     "",
     false,
     true,
     false},
    {"an empty logon identity is cleared",
     true,
     {{CCOWItem::LogonId, ""}},
     false,
     "",
     {},
     "",
     false,
     true,
     false},
    {"before a user was defined nothing is pending, even another user",
     true,
     Published(),
     false,
     "LINKOR,DEMO",
     {{CCOWItem::LogonId, "999^ELSEWHERE"},
      {CCOWItem::LogonName, "OTHER,USER"},
      {CCOWItem::CoName, "OTHER,USER"}},
     "",
     false,
     false,
     true},
    {"only user.co.name, the same name: not pending",
     true,
     Published(),
     true,
     "LINKOR,DEMO",
     {{CCOWItem::CoName, "LINKOR,DEMO"}},
     "ZQRTOKEN",
     false,
     false,
     true},
    {"only user.co.name, another name: pending",
     true,
     Published(),
     true,
     "LINKOR,DEMO",
     {{CCOWItem::CoName, "LINKOR,OTHER"}},
     "ZQRTOKEN",
     true,
     false,
     true},
    {"user.co.name is compared with User.Name, exactly",
     true,
     Published(),
     true,
     "Linkor,Demo",
     {{CCOWItem::CoName, "LINKOR,DEMO"}},
     "ZQRTOKEN",
     true,
     false,
     true},
    {"another logon identity: pending",
     true,
     Published(),
     true,
     "LINKOR,DEMO",
     {{CCOWItem::LogonId, "102^AUTH.QVN.SAMPLE"}},
     "ZQRTOKEN",
     true,
     false,
     true},
    {"another person identifier: pending",
     true,
     Published(),
     true,
     "LINKOR,DEMO",
     {{CCOWItem::Zeid, "1000000102V100102"}},
     "ZQRTOKEN",
     true,
     false,
     true},
    {"the same user in full: not pending", true, Published(), true, "LINKOR,DEMO", Published(),
     "ZQRTOKEN", false, false, true},
    {"nothing proposed: not pending",
     true,
     Published(),
     true,
     "LINKOR,DEMO",
     {},
     "ZQRTOKEN",
     false,
     false,
     true},
    {"an empty token defines no user by itself",
     true,
     {{CCOWItem::Token, ""}},
     true,
     "",
     {},
     "",
     false,
     true,
     false},
};

// Google Test finds this by argument-dependent lookup, so it has to stay in the namespace of
// QuestionCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const QuestionCase& c, std::ostream* os) {
    *os << c.what;
}

class SharedUserQuestions : public testing::TestWithParam<QuestionCase> {
  protected:
    // Declared before the context, so the sandbox is in place when the manager is constructed and
    // goes away after it.
    RegistrySandbox registry;
    InProcessContextManager context{PasscodeTrust({PasscodeTrust::MakeVerifier(Passcode)})};
};

TEST_P(SharedUserQuestions, AnswerAsTheSharedUserSays) {
    const QuestionCase& c = GetParam();
    // Plays the program that signed on earlier: it joins with the passcode, opens a change and
    // commits it with the items of the case.
    auto publisher = context.NewControl();
    publisher->Run(QStringLiteral("Publisher#"), Passcode, true, QStringLiteral("*"));
    publisher->StartContextChange();
    publisher->EndContextChange(true, Items(c.context));
    auto contextor = context.NewControl();
    // Joins after the change was committed, so the component has to read the user from the context
    // and can't have learnt of it from a notification.
    contextor->Run(QStringLiteral("TestApp#"), QString(), true, QStringLiteral("*"));

    TRPCLinkor component;
    // There is no connection here that would fill in the name, so it is set by hand;
    // IsUserContextPending compares user.co.name with it.
    component.User()->SetName(c.userName);
    if (c.attached) {
        component.SetContextor(contextor.get());
    }
    QString token;
    // Without a Contextor this passes null, which gives an empty token and defines no user.
    if (c.readFirst) {
        token = component.GetCCOWtoken(component.Contextor());
    }
    EXPECT_EQ(token, c.token);
    // The order of these three is part of the cases. Pending comes first because IsUserCleared
    // looks at the context and can make the user defined; asked the other way round, the case in
    // which no user was defined yet would find the change pending.
    EXPECT_EQ(component.IsUserContextPending(Items(c.proposed)), c.pending);
    EXPECT_EQ(component.IsUserCleared(), c.cleared);
    EXPECT_EQ(component.WasUserDefined(), c.defined);
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedUserQuestions, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<QuestionCase>& info) {
                             // Parameter names may hold letters, digits and underscores, which
                             // rules out the descriptions with their spaces and colons. Case0 is
                             // the one without a Contextor.
                             return "Case" + std::to_string(info.index);
                         });

TEST(SharedUser, ReadingTheContextCopiesThePresentItemsAndKeepsTheRest) {
    RegistrySandbox registry;
    InProcessContextManager context{PasscodeTrust({PasscodeTrust::MakeVerifier(Passcode)})};
    auto publisher = context.NewControl();
    publisher->Run(QStringLiteral("Publisher#"), Passcode, true, QStringLiteral("*"));
    publisher->StartContextChange();
    publisher->EndContextChange(true, Items(Published()));
    auto contextor = context.NewControl();
    contextor->Run(QStringLiteral("TestApp#"), QString(), true, QStringLiteral("*"));
    TRPCLinkor component;
    component.SetContextor(contextor.get());

    // Null gives an empty token and leaves the user undefined, so the values checked further down
    // come from the read that follows.
    EXPECT_EQ(component.GetCCOWtoken(nullptr), QString());
    EXPECT_FALSE(component.WasUserDefined());
    EXPECT_EQ(component.GetCCOWtoken(contextor.get()), QStringLiteral("ZQRTOKEN"));
    EXPECT_EQ(component.CCOWLogonIDName(), CCOWItem::LogonId);
    EXPECT_EQ(component.CCOWLogonIDValue(), QStringLiteral("101^AUTH.QVN.SAMPLE"));
    EXPECT_EQ(component.CCOWLogonName(), CCOWItem::LogonName);
    EXPECT_EQ(component.CCOWLogonNameValue(), QStringLiteral("LINKOR,DEMO"));
    EXPECT_EQ(component.CCOWLogonZeid(), CCOWItem::Zeid);
    EXPECT_EQ(component.CCOWLogonZeidValue(), QStringLiteral("1000000101V100101"));

    // The new context holds nothing but a logon name. The token is therefore gone and the name
    // replaced, while the logon identity and the person identifier keep the values of the first
    // read: an absent item doesn't clear what was stored.
    publisher->StartContextChange();
    publisher->EndContextChange(true, Items({{CCOWItem::LogonName, "NEXT,NAME"}}));
    EXPECT_EQ(component.GetCCOWtoken(contextor.get()), QString());
    EXPECT_EQ(component.CCOWLogonIDValue(), QStringLiteral("101^AUTH.QVN.SAMPLE"));
    EXPECT_EQ(component.CCOWLogonNameValue(), QStringLiteral("NEXT,NAME"));
    EXPECT_EQ(component.CCOWLogonZeidValue(), QStringLiteral("1000000101V100101"));
    EXPECT_TRUE(component.WasUserDefined());
}

TEST(SharedUser, ErrorsOfTheContextManagerReachTheCaller) {
    RegistrySandbox registry;
    InProcessContextManager context;
    // Run was never called on this control, so it has joined no context. Both questions must pass
    // the error on and not answer as if the context were empty.
    auto notJoined = context.NewControl();
    TRPCLinkor component;
    component.SetContextor(notJoined.get());
    EXPECT_THROW(component.GetCCOWtoken(notJoined.get()), EContextorError);
    EXPECT_THROW(component.IsUserCleared(), EContextorError);
}

}  // namespace
