// The plain logic that the sign-on windows share: splitting typed codes,
// division entries, the verify-code rules and the connection line.
#include <gtest/gtest.h>

#include "linkor/client/Trpcl.h"
#include "linkor/signon/DivisionSelection.h"
#include "linkor/signon/SignonNotification.h"
#include "linkor/signon/SignonWindowLogic.h"
#include "linkor/signon/VCEdit.h"
#include "linkor/wire/ServerProcedures.h"
#include "tests/signon/Conversation.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/support/ScriptedSignonUserInterface.h"

namespace {

struct SplitCase {
    QString text;
    QStringList fields;
};

TEST(SplitDelimitedText, SemicolonsBlanksAndQuotes) {
    // Blanks around a field are dropped and a blank alone also separates, yet " ACC ; VER " gives
    // no extra empty fields. Quotes protect a semicolon, and a doubled quote inside them stands
    // for one. "ACC;" yields an empty second field where "ACC" yields one field, which tells a
    // missing code from an empty one.
    const SplitCase cases[] = {
        {"", {}},
        {"ACC;VER", {"ACC", "VER"}},
        {"ACC", {"ACC"}},
        {"ACC;", {"ACC", ""}},
        {" ACC ; VER ", {"ACC", "VER"}},
        {"ACC VER", {"ACC", "VER"}},
        {"\"A;B\";VER", {"A;B", "VER"}},
        {"\"SAY \"\"HI\"\"\";V", {"SAY \"HI\"", "V"}},
        {"A;;B", {"A", "", "B"}},
    };
    for (const SplitCase& c : cases) {
        // The input is added to the message because a failure in the loop would not otherwise say
        // which case it was.
        EXPECT_EQ(SplitDelimitedText(c.text), c.fields) << qPrintable(c.text);
    }
}

TEST(DivisionChoice, EntriesSortedByTextWithTheLastDefaultSelected) {
    ScriptedSignonUserInterface ui;
    // The count comes first, then one line per division, with the name, the number and a default
    // flag in pieces two to four. Two lines carry the flag, and the last line stops after the
    // name.
    const QStringList lines = {"4", "1^MAIN CAMPUS^500^1", "2^ANNEX^612^1", "3^CLINIC^45^0",
                               "4^short"};
    DivisionChoice choice(lines, 4, ui);
    EXPECT_EQ(choice.Entries(),
              QStringList({"() short", "(45) CLINIC", "(500) MAIN CAMPUS", "(612) ANNEX"}));
    // The index refers to the sorted entries and not to the order sent: ANNEX is the later of the
    // two defaults and sorts to place 3.
    EXPECT_EQ(choice.DefaultIndex(), 3);
    EXPECT_EQ(DivisionChoice::DivisionNumber(choice.Entries().at(3)), QStringLiteral("612"));
    // The entry without a number shows empty brackets, and reading the number back gives an empty
    // text.
    EXPECT_EQ(DivisionChoice::DivisionNumber(choice.Entries().at(0)), QString());

    // An index of -1 means nothing is selected: the user gets a message, no entry is chosen, and a
    // later Ok with a valid index still works.
    EXPECT_FALSE(choice.Ok(-1));
    EXPECT_EQ(ui.Shown, QStringList{QStringLiteral("message: A Division was not selected!")});
    EXPECT_TRUE(choice.ChosenEntry().isEmpty());
    EXPECT_TRUE(choice.Ok(1));
    EXPECT_EQ(choice.ChosenEntry(), QStringLiteral("(45) CLINIC"));
}

TEST(DivisionChoice, CountBeyondTheLinesIsBoundedAndNoDefaultMeansNone) {
    ScriptedSignonUserInterface ui;
    // The count claims nine divisions but one line follows, so the reading has to stop at the end
    // of the list.
    DivisionChoice choice({"9", "1^ONLY^7^0"}, 9, ui);
    EXPECT_EQ(choice.Entries(), QStringList{QStringLiteral("(7) ONLY")});
    EXPECT_EQ(choice.DefaultIndex(), -1);
}

class VerifyCodeRules : public testing::Test {
  protected:
    RegistrySandbox registry;
    ScriptedSignonUserInterface ui;
    // Declared after ui, so it is destroyed first and ui outlives its installation.
    ScopedSignonUserInterface installed{ui};
    TRPCLinkor component;
    TVCEdit change;
    void SetUp() override { change.SetRPCLinkor(&component); }
};

TEST_F(VerifyCodeRules, SameCodeInAnyCaseIsRefused) {
    // The three texts are the old code, the new code and its confirmation. They are compared in
    // upper case, so "old1" and "OLD1" are the same code, and the old one comes back raised.
    const VerifyCodeOkAnswer answer = change.Ok({"old1", "OLD1", "OLD1"});
    EXPECT_FALSE(answer.changed);
    EXPECT_EQ(answer.fields.oldCode, QStringLiteral("OLD1"));
    EXPECT_TRUE(answer.fields.newCode.isEmpty());
    EXPECT_TRUE(answer.fields.confirmCode.isEmpty());
    EXPECT_EQ(answer.focus, VerifyCodeFocus::NewCode);
    EXPECT_EQ(ui.Shown, QStringList{QStringLiteral(
                            "message: Your VERIFY code was not changed.\rThe new code is the same "
                            "as the current one.\r")});
}

TEST_F(VerifyCodeRules, FourthMismatchEmptiesBothFieldsAndEditingStartsTheCountAgain) {
    // The first three mismatches keep the new code and empty just the confirmation, so the user
    // can retype that alone.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const VerifyCodeOkAnswer answer = change.Ok({"old", "new1", "other"});
        EXPECT_EQ(answer.fields.newCode, QStringLiteral("NEW1"));
        EXPECT_TRUE(answer.fields.confirmCode.isEmpty());
        EXPECT_EQ(answer.focus, VerifyCodeFocus::ConfirmCode);
        EXPECT_TRUE(ui.Shown.last().endsWith(
            QStringLiteral("The confirmation code does not match.  Try again.\r")));
    }
    // The fourth mismatch also empties the new code, moves the focus there and no longer invites
    // another try.
    VerifyCodeOkAnswer fourth = change.Ok({"old", "new1", "other"});
    EXPECT_TRUE(fourth.fields.newCode.isEmpty());
    EXPECT_EQ(fourth.focus, VerifyCodeFocus::NewCode);
    EXPECT_TRUE(ui.Shown.last().endsWith(QStringLiteral("does not match.\r")));

    // The argument tells whether the new code was edited. Leaving the field unedited keeps the
    // count at 4, while an edit sets it to 0, so the next mismatch counts as a first one and the
    // focus goes to the confirmation again.
    change.NewCodeLeft(false);
    EXPECT_EQ(change.ConfirmFailCount(), 4);
    change.NewCodeLeft(true);
    EXPECT_EQ(change.ConfirmFailCount(), 0);
    EXPECT_EQ(change.Ok({"old", "new1", "other"}).focus, VerifyCodeFocus::ConfirmCode);
}

TEST_F(VerifyCodeRules, OldCodeIsLockedFromEightCharacters) {
    ui.VerifyCodeScript.push_back({ScriptedSignonUserInterface::VerifyCodeAction::Kind::Close, {}});
    ui.VerifyCodeScript.push_back({ScriptedSignonUserInterface::VerifyCodeAction::Kind::Close, {}});
    // Notes the lock at the moment the window is shown, because it is released again by the time
    // ChangeVCKnowOldVC returns.
    struct Seen : ScriptedSignonUserInterface {
        std::vector<bool> locked;
        bool ShowVerifyCodeChange(TVCEdit& c) override {
            locked.push_back(c.OldCodeLocked());
            return ScriptedSignonUserInterface::ShowVerifyCodeChange(c);
        }
    } seen;
    // Takes the place of the fixture's interface, so the calls below reach the recording one.
    ScopedSignonUserInterface local(seen);
    EXPECT_FALSE(change.ChangeVCKnowOldVC(QStringLiteral("SEVEN77")));
    EXPECT_FALSE(change.ChangeVCKnowOldVC(QStringLiteral("EIGHT888")));
    // "SEVEN77" has seven characters and stays editable; "EIGHT888" has eight and is locked.
    EXPECT_EQ(seen.locked, (std::vector<bool>{false, true}));
    EXPECT_FALSE(change.OldCodeLocked());
}

TEST_F(VerifyCodeRules, CancelPutsTheOldCodeBackInUpperCase) {
    // Cancelling also raises the case, so the field ends up in the same form as after Ok.
    EXPECT_EQ(change.Cancel(QStringLiteral("old")), QStringLiteral("OLD"));
    EXPECT_TRUE(ui.Shown.last().endsWith(QStringLiteral("You chose to cancel the change.\r")));
}

TEST(VerifyCodeDefaultButton, OnlyWhenAllThreeFieldsHoldText) {
    EXPECT_TRUE(TVCEdit::OkIsDefault({"a", "b", "c"}));
    EXPECT_FALSE(TVCEdit::OkIsDefault({"", "b", "c"}));
    EXPECT_FALSE(TVCEdit::OkIsDefault({"a", "", "c"}));
    EXPECT_FALSE(TVCEdit::OkIsDefault({"a", "b", ""}));
}

TEST_F(VerifyCodeRules, HelpAsksTheServerOnceAndServerRefusalShowsItsReason) {
    using namespace ServerProcedure;
    // Replies go out in order: the whole sign-on, then one help text, then the answer to the code
    // change. A second help request would use up the reply meant for the change.
    Conversation server(SilentSignOn() +
                        std::vector<Exchange>{{AvHelp, {"Codes are 8 to 20 characters."}},
                                              {ChangeVerifyCode, {"1"}}});
    component.SetServer(QStringLiteral("127.0.0.1"));
    component.SetListenerPort(server.Port());
    component.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
    // Connecting runs the sign-on, so the server, port and codes have to be set before this line.
    component.SetConnected(true);

    change.Help();
    change.Help();
    // The help text is kept after the first request: two calls show the same message twice but
    // reach the server once.
    EXPECT_EQ(server.Trace().count(AvHelp), 1);
    const QString help = QStringLiteral(
        "message: Enter your current verify code first.\r\nEnter a new verify code and then "
        "confirm it.\r\rCodes are 8 to 20 characters.");
    EXPECT_EQ(ui.Shown.count(help), 2);

    // The new code and its confirmation match, so this attempt passes the local checks and goes to
    // the server, which answers "1".
    const VerifyCodeOkAnswer answer = change.Ok({"old", "new", "new"});
    EXPECT_FALSE(answer.changed);
    EXPECT_TRUE(answer.fields.newCode.isEmpty());
    // The reply has no line after the "1", so the message ends where a reason would stand.
    EXPECT_EQ(ui.Shown.last(), QStringLiteral("message: Your VERIFY code was not changed.\r\r"));
}

struct LineCase {
    QString logonName;
    int ipsec;
    int protocol;
    QString domain;
    QString line;
};

// Three settings choose the words: 0, 1 and 2 for no word, "secure" and "encrypted"; 4 and 6 for
// the protocol, where 0 leaves the line ending after "using "; and the logon name, without which
// there is no line at all.
TEST(ConnectionLine, WordsWhoHowWhereAndWhichVersion) {
    RegistrySandbox registry;
    const LineCase cases[] = {
        {"JDOE", 0, 4, "TEST.DOMAIN", "JDOE has a connection to TEST.DOMAIN using IPv4."},
        {"JDOE", 2, 6, "TEST.DOMAIN",
         "JDOE has an encrypted connection to TEST.DOMAIN using IPv6."},
        {"JDOE", 1, 4, "D", "JDOE has a secure connection to D using IPv4."},
        {"JDOE", 0, 0, "D", "JDOE has a connection to D using "},
        {"", 0, 4, "D", ""},
    };
    for (const LineCase& c : cases) {
        // A new component for each case, so that nothing set for one case reaches the next.
        TRPCLinkor component;
        component.SetFedoLogonName(c.logonName);
        component.SetIPsecSecurity(c.ipsec);
        component.SetIPprotocol(c.protocol);
        component.LogIn()->SetDomainName(c.domain);
        EXPECT_EQ(SignonNotification(component).ConnectionLine(), c.line);
    }
    TRPCLinkor failed;
    failed.SetFedoLogonName(QStringLiteral("JDOE"));
    // A recorded error is enough to suppress the line, even though the logon name is set.
    failed.SetRPCLError(QStringLiteral("earlier failure"));
    EXPECT_TRUE(SignonNotification(failed).ConnectionLine().isEmpty());
}

}  // namespace
