// The roads of the sign-on, each written down as the conversation it holds
// with a scripted server: the procedures in order, what they carried, and
// what the component and the user interface were left with.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "linkor/base/MFunStr.h"
#include "linkor/client/Trpcl.h"
#include "linkor/signon/FederatedTokenSource.h"
#include "linkor/signon/RpcSLogin.h"
#include "linkor/util/ZQRHash.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/ServerProcedures.h"
#include "tests/signon/Conversation.h"
#include "tests/support/ConnectOutcome.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/support/ScriptedSignonUserInterface.h"

using namespace ServerProcedure;
using Action = ScriptedSignonUserInterface::WindowAction;
using DivisionAction = ScriptedSignonUserInterface::DivisionAction;
using VerifyAction = ScriptedSignonUserInterface::VerifyCodeAction;

namespace {

// Both setups have the same lines and differ in name only, to show in a script which road asks.
// The line at index 5 matters most: "0" means the user still has to sign on, "1" that the server
// already counts him as signed on.
const Exchange WindowSetup{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0"}, {}};
const Exchange SilentSetup{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0"}, {}};
const Exchange Intro{IntroMsg, {"Welcome to the demo", "Authorised use only"}, {}};
const Exchange Accepted{AvCode, {"42", "0", "0", ""}, {}};
// The first line is the number of divisions; with 0 there is nothing to choose.
const Exchange NoDivisions{DivisionGet, {"0"}, {}};
const Exchange EmptyContext{CreateContext, {"1"}, {}};

// The window road asks for the user's details before the divisions, while SilentSignOn has the
// divisions first. The two scripts therefore cannot stand in for each other: answers go out by
// position, so a swapped pair would give the client the wrong lines.
std::vector<Exchange> AfterWindowSignOn() {
    return {
        {GetUserInfo, UserDetails(), {}}, {GetLinkorInfo, {"0"}, {}}, NoDivisions, EmptyContext};
}

// Returns at once whatever the time limit, with the token the test has put into the public member.
class FixedTokenSource : public FederatedTokenSource {
  public:
    FederatedToken token;
    FederatedToken Obtain(std::chrono::milliseconds) override { return token; }
};

// The member order counts. The component comes last and so is destroyed first, while the user
// interface it calls and the registry sandbox still exist; installed refers to ui and has to
// follow it.
class SignonRoads : public testing::Test {
  protected:
    void SetUp() override { component.SetServer(QStringLiteral("127.0.0.1")); }

    // Connects to a conversation; the error raised, if any.
    std::optional<ELinkorError> ConnectTo(Conversation& conversation) {
        // The port is known only once the conversation's server exists, so it is set here and not
        // in SetUp.
        component.SetListenerPort(conversation.Port());
        return ConnectError(component);
    }

    // Checks the state a failed sign-on must leave: the error code, no connection, no socket and
    // no keep-alive. RPCLError holds the message, a newline and the reason, or the message alone
    // when no reason is given.
    void ExpectNotCompleted(const std::optional<ELinkorError>& error, const QString& reason) {
        // Leaves only this helper, not the calling test, but that is enough to keep the lines
        // below from reading an empty optional.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->Code(), LinkorCode::SignOnNotCompleted);
        EXPECT_TRUE(error->Message().endsWith(QStringLiteral("Sign-on was not completed.")));
        const QString expected =
            reason.isEmpty() ? error->Message() : error->Message() + QLatin1Char('\n') + reason;
        EXPECT_EQ(component.RPCLError(), expected);
        EXPECT_FALSE(component.Connected());
        EXPECT_EQ(component.Socket(), 0);
        EXPECT_FALSE(component.KeepAliveActive());
    }

    RegistrySandbox registry;
    ScriptedSignonUserInterface ui;
    ScopedSignonUserInterface installed{ui};
    TRPCLinkor component;
};

// The sign-on makes its six calls through the same component the program uses. A call prepared
// beforehand, with its procedure, version and parameter, must therefore be found unchanged once
// the connection stands.
TEST_F(SignonRoads, CodePairSignsOnSilentlyAndRestoresTheCallState) {
    Conversation server(SilentSignOn());
    component.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
    component.SetRemoteProcedure(QStringLiteral("APP PROC"));
    component.SetRpcVersion(QStringLiteral("2"));
    component.Param()[0]->SetPType(TParamType::literal);
    component.Param()[0]->SetValue(QStringLiteral("kept"));

    ASSERT_FALSE(ConnectTo(server)) << qPrintable(component.RPCLError());

    EXPECT_EQ(server.Trace(), QStringList({SignonSetup, AvCode, DivisionGet, GetUserInfo,
                                           GetLinkorInfo, CreateContext}));
    // On the silent road the first parameter is empty and the second is "1"; the window road sends
    // the account identifier in the first place instead.
    const Request setup = server.RequestFor(SignonSetup);
    ASSERT_EQ(setup.params.size(), 2);
    EXPECT_EQ(setup.params[0].value, QString());
    EXPECT_EQ(setup.params[1].value, QStringLiteral("1"));
    // The pair goes over the wire enciphered, so it is deciphered before the comparison. Its
    // letters keep their case here, unlike codes typed in the window.
    EXPECT_EQ(Decipher(server.RequestFor(AvCode).params.value(0).value), QStringLiteral("acc;ver"));
    EXPECT_EQ(Decipher(server.RequestFor(CreateContext).params.value(0).value), QString());
    EXPECT_EQ(ui.SignonWindowsShown, 0);

    EXPECT_TRUE(component.Connected());
    EXPECT_TRUE(component.KeepAliveActive());
    EXPECT_EQ(component.LogIn()->DUZ(), QStringLiteral("42"));
    EXPECT_TRUE(component.LogIn()->PromptDivision());
    EXPECT_EQ(component.User()->Name(), QStringLiteral("DOE,JANE"));
    EXPECT_EQ(component.User()->Zeid(), QStringLiteral("Z123"));
    EXPECT_EQ(component.IPprotocol(), 4);
    EXPECT_TRUE(component.KernelLogIn());
    EXPECT_EQ(component.RemoteProcedure(), QStringLiteral("APP PROC"));
    EXPECT_EQ(component.RpcVersion(), QStringLiteral("2"));
    // A count of 1 shows that no parameter of the sign-on's own calls was left behind the restored
    // one.
    ASSERT_EQ(component.Param().Count(), 1);
    EXPECT_EQ(component.Param()[0]->Value(), QStringLiteral("kept"));
    EXPECT_TRUE(component.Results().isEmpty());
}

// The semicolon is added when it is missing, so the pair still has two pieces on the wire, the
// second one empty.
TEST_F(SignonRoads, CodesWithoutSemicolonSendAnEmptyVerifyCode) {
    Conversation server(SilentSignOn());
    component.SetAccessVerifyCodes(QStringLiteral("onlyaccess"));
    ASSERT_FALSE(ConnectTo(server));
    EXPECT_EQ(Decipher(server.RequestFor(AvCode).params.value(0).value),
              QStringLiteral("onlyaccess;"));
}

// The answer that stays is the one to GetLinkorInfo. The context is created after it and answered
// with "1", yet that line must not turn up in Results.
TEST_F(SignonRoads, WithClearResultsOffTheLastSignOnAnswerStaysInResults) {
    Conversation server(SilentSignOn(QStringLiteral("200")));
    component.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
    component.SetClearResults(false);
    ASSERT_FALSE(ConnectTo(server));
    EXPECT_EQ(component.Results(), QStringList{QStringLiteral("200")});
    EXPECT_FALSE(component.ClearResults());
    // The server's 200 becomes 90000, a factor of 450.
    EXPECT_EQ(component.KeepAliveInterval(), 90000);
}

// Both roads run on one connection. The DUZ "0" ends the silent attempt, then the setup is called
// a second time for the window and the whole window road follows, so the script holds two setups
// and two code answers.
TEST_F(SignonRoads, RefusedPairFallsBackToTheWindow) {
    Conversation server(std::vector<Exchange>{
                            SilentSetup,
                            {AvCode, {"0", "0", "0", "Not a valid ACCESS CODE/VERIFY CODE pair."}},
                            WindowSetup,
                            Intro,
                            Accepted} +
                        AfterWindowSignOn());
    component.SetAccessVerifyCodes(QStringLiteral("bad;codes"));
    ui.WindowScript.push_back(ScriptedSignonUserInterface::Ok("good", "codes"));

    ASSERT_FALSE(ConnectTo(server)) << qPrintable(component.RPCLError());

    EXPECT_EQ(server.Trace(),
              QStringList({SignonSetup, AvCode, SignonSetup, IntroMsg, AvCode, GetUserInfo,
                           GetLinkorInfo, DivisionGet, CreateContext}));
    // Occurrence 1 is the window's setup, as the silent attempt made the first one.
    const Request windowSetup = server.RequestFor(SignonSetup, 1);
    EXPECT_EQ(Decipher(windowSetup.params.value(0).value), GetAccountIdentifier());
#ifdef _WIN32
    EXPECT_TRUE(GetAccountIdentifier().startsWith(QStringLiteral("S-1-5-")))
        << qPrintable(GetAccountIdentifier());
#else
    // Outside Windows the identifier is built from the user id: id 1000 gives S-1-22-1-1000.
    EXPECT_EQ(GetAccountIdentifier(), QStringLiteral("S-1-22-1-") + QString::number(getuid()));
#endif
    // Codes typed in the window are sent in upper case: "good" and "codes" go out as "GOOD;CODES".
    EXPECT_EQ(Decipher(server.RequestFor(AvCode, 1).params.value(0).value),
              QStringLiteral("GOOD;CODES"));
    EXPECT_TRUE(ui.WasShown(QStringLiteral("intro: Welcome to the demo|Authorised use only")));
    EXPECT_TRUE(
        ui.WasShown(QStringLiteral("labels: SRV|VOL|UCI|") + QString::number(server.Port())));
    EXPECT_TRUE(component.Connected());
    EXPECT_TRUE(component.KernelLogIn());
    EXPECT_EQ(component.LogIn()->Mode(), TLoginMode::lmAVCodes);
    // The refusal text of the silent attempt must not outlive the later success.
    EXPECT_TRUE(component.LogIn()->ErrorText().isEmpty());
}

// Cancelling supplies its own reason. The connection is still open at that point, so the session
// ends with a good-bye, which the conversation answers after its last exchange.
TEST_F(SignonRoads, CancelledWindowEndsWithSignOnNotCompleted) {
    Conversation server({WindowSetup, Intro});
    ui.WindowScript.push_back({Action::Kind::Cancel});

    ExpectNotCompleted(ConnectTo(server), QStringLiteral("User Cancelled Login Process"));
    EXPECT_EQ(server.Trace(), QStringList({SignonSetup, IntroMsg, SessionCommand::Bye}));
}

TEST_F(SignonRoads, WithoutAnInstalledUserInterfaceTheWindowRoadSaysWhatToInstall) {
    Conversation server({WindowSetup});
    // Installing returns the interface that was there before. It is put back right after the
    // attempt and before the checks, so a failed check cannot leave the null one in place.
    SignonUserInterface* scripted = InstallSignonUserInterface(nullptr);
    const std::optional<ELinkorError> error = ConnectTo(server);
    InstallSignonUserInterface(scripted);

    ExpectNotCompleted(
        error, QStringLiteral(
                   "No sign-on window is available: this program installed no sign-on user "
                   "interface. A Qt Widgets program installs the library's windows before it "
                   "connects: QtSignonUserInterface (<linkor/signon/QtSignonUserInterface.h>, in "
                   "Linkor::widgets) with ScopedSignonUserInterface. Otherwise give the codes in "
                   "AccessVerifyCodes."));
    // The intro text is missing from the trace: the road stops after the setup, before it asks for
    // anything to show.
    EXPECT_EQ(server.Trace(), QStringList({SignonSetup, SessionCommand::Bye}));
}

TEST_F(SignonRoads, SilentRefusalReasonSurvivesTheWindowClosedFromItsTitleBar) {
    Conversation server({SilentSetup, {AvCode, {"0", "0", "1", ""}}, WindowSetup, Intro});
    component.SetAccessVerifyCodes(QStringLiteral("acc;old"));
    ui.WindowScript.push_back({Action::Kind::Close});
    ExpectNotCompleted(ConnectTo(server), QStringLiteral("Expired Verify Code"));
}

// With "1" at index 5 of the setup, neither road sends a pair of codes. The silent road then reads
// the user's details twice and does not ask for divisions; the window road reads them once and
// does ask.
TEST_F(SignonRoads, SetupLineFiveSignsOnAtOnceOnBothRoads) {
    const Exchange declared{SignonSetup, {"SRV", "VOL", "UCI", "", "", "1"}, {}};
    {
        Conversation silent({declared,
                             {GetUserInfo, UserDetails()},
                             {GetUserInfo, UserDetails()},
                             {GetLinkorInfo, {"0"}},
                             EmptyContext});
        component.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
        ASSERT_FALSE(ConnectTo(silent));
        EXPECT_EQ(silent.Trace(), QStringList({SignonSetup, GetUserInfo, GetUserInfo, GetLinkorInfo,
                                               CreateContext}));
        // The same component is used for the second conversation, so it has to let go of the first
        // server.
        component.SetConnected(false);
    }
    {
        Conversation window(std::vector<Exchange>{declared} + AfterWindowSignOn());
        // Without codes the component takes the window road, though the declared sign-on means
        // that no window is shown.
        component.SetAccessVerifyCodes(QString());
        ASSERT_FALSE(ConnectTo(window)) << qPrintable(component.RPCLError());
        EXPECT_EQ(window.Trace(), QStringList({SignonSetup, GetUserInfo, GetLinkorInfo, DivisionGet,
                                               CreateContext}));
        EXPECT_EQ(ui.SignonWindowsShown, 0);
        EXPECT_EQ(component.User()->DUZ(), QStringLiteral("42"));
    }
}

TEST_F(SignonRoads, VisitorPresentsThePhraseInTheWindowSetup) {
    // The two lines after the "1" are the domain name and the production flag; "0" there makes
    // IsProductionAccount false.
    const std::vector<Exchange> visitor = {
        {SignonSetup, {"REMOTE", "VOL", "UCI", "", "", "1", "TEST.DOMAIN", "0"}}};
    Conversation server(visitor + AfterWindowSignOn());
    component.SetSecurityPhrase(QStringLiteral("KEYPHRASE^VISITORTOKEN"));
    ASSERT_FALSE(ConnectTo(server)) << qPrintable(component.RPCLError());
    const QString sent = server.RequestFor(SignonSetup).params.value(0).value;
    // The prefix is four characters long and stays readable; only what follows it is enciphered,
    // hence mid(4).
    ASSERT_TRUE(sent.startsWith(QStringLiteral("-35^")));
    EXPECT_EQ(Decipher(sent.mid(4)), QStringLiteral("KEYPHRASE^VISITORTOKEN"));
    EXPECT_EQ(component.LogIn()->DomainName(), QStringLiteral("TEST.DOMAIN"));
    EXPECT_FALSE(component.LogIn()->IsProductionAccount());
}

TEST_F(SignonRoads, PromptedDivisionIsChosenAndSet) {
    QStringList details = UserDetails();
    // Index 3 is the division in the user's details. It has to agree with the one chosen below,
    // since User()->Division is taken from this answer and checked at the end.
    details[3] = QStringLiteral("612");
    Conversation server(
        {SilentSetup,
         Accepted,
         {DivisionGet, {"3", "1^MAIN CAMPUS^500^0", "2^ANNEX^612^1", "3^CLINIC^45^0"}},
         {DivisionSet, {"1"}},
         {GetUserInfo, details},
         {GetLinkorInfo, {"0"}},
         EmptyContext});
    component.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
    // Takes the entry marked as default. In "2^ANNEX^612^1" the last piece is that mark, the third
    // is the number that identifies the division.
    ui.DivisionScript.push_back({DivisionAction::Kind::ChooseDefault});

    ASSERT_FALSE(ConnectTo(server)) << qPrintable(component.RPCLError());
    // The list appears in order of the division numbers, not as the server sent it: 45, 500, 612.
    // The default 2 is a position counted from 0, so it means ANNEX.
    EXPECT_TRUE(ui.WasShown(
        QStringLiteral("divisions: (45) CLINIC|(500) MAIN CAMPUS|(612) ANNEX default 2")));
    // What goes back is 612, the division's number, not its place in the server's list.
    EXPECT_EQ(server.RequestFor(DivisionSet).params.value(0).value, QStringLiteral("612"));
    EXPECT_EQ(component.User()->Division(), QStringLiteral("612"));
    EXPECT_TRUE(component.LogIn()->MultiDivision());
    // The count line is kept as the first entry: 1 plus 3 divisions makes 4.
    EXPECT_EQ(component.LogIn()->DivList().size(), 4);
}

// The cancelled choice ends the silent road with "Invalid Division" and the window comes next. It
// is closed without a reason of its own, so the earlier one is reported.
TEST_F(SignonRoads, DivisionNotChosenFailsTheSilentRoad) {
    Conversation server(
        {SilentSetup, Accepted, {DivisionGet, {"1", "1^MAIN^500^1"}}, WindowSetup, Intro});
    component.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
    ui.DivisionScript.push_back({DivisionAction::Kind::Cancel});
    ui.WindowScript.push_back({Action::Kind::Close});
    ExpectNotCompleted(ConnectTo(server), QStringLiteral("Invalid Division"));
}

// The application-handle road without a shared context: the preset division
// is applied, or its absence ends the silent road.
struct HandleCase {
    const char* name;
    QString presetDivision;
    bool signsOn;
    QString reason;
};

class HandleDivisions : public SignonRoads, public testing::WithParamInterface<HandleCase> {};

// Both cases share the script up to the list of two divisions. With a preset the division is set
// without a prompt and the sign-on completes; with none the silent road ends there, and the script
// goes on with the window's setup and intro text.
TEST_P(HandleDivisions, PresetDivision) {
    const HandleCase& c = GetParam();
    std::vector<Exchange> exchanges = {SilentSetup,
                                       {AvCode, {"77", "0", "0", ""}},
                                       {DivisionGet, {"2", "1^MAIN^500^0", "2^ANNEX^612^1"}}};
    if (c.signsOn) {
        exchanges = exchanges + std::vector<Exchange>{{DivisionSet, {"1"}},
                                                      {GetUserInfo, UserDetails()},
                                                      {GetLinkorInfo, {"0"}},
                                                      EmptyContext};
    } else {
        exchanges = exchanges + std::vector<Exchange>{WindowSetup, Intro};
    }
    Conversation server(exchanges);
    // Puts the component on the application-handle road: the handle takes the place of the codes,
    // so no pair is set.
    component.SetKernelLogIn(false);
    component.LogIn()->SetMode(TLoginMode::lmAppHandle);
    component.LogIn()->SetLogInHandle(QStringLiteral("HANDLE-1"));
    component.LogIn()->SetDivision(c.presetDivision);

    const auto error = ConnectTo(server);
    // Compared without Decipher, because the handle travels as it is, unlike a pair of codes.
    EXPECT_EQ(server.RequestFor(AvCode).params.value(0).value, QStringLiteral("HANDLE-1"));
    if (c.signsOn) {
        ASSERT_FALSE(error) << qPrintable(component.RPCLError());
        EXPECT_EQ(server.RequestFor(DivisionSet).params.value(0).value, c.presetDivision);
        EXPECT_FALSE(component.LogIn()->PromptDivision());
        EXPECT_FALSE(component.KernelLogIn());
    } else {
        ExpectNotCompleted(error, c.reason);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Road, HandleDivisions,
    testing::Values(HandleCase{"Preset", QStringLiteral("612"), true, {}},
                    HandleCase{"None", QString(), false, QStringLiteral("No Division Selected")}),
    [](const testing::TestParamInfo<HandleCase>& info) { return std::string(info.param.name); });

// The token of 450 characters is cut into pieces of 200, 200 and 50, sent as one global parameter
// with the subscripts "0", "1" and "2". The intro text is fetched only after the user is signed
// on.
TEST_F(SignonRoads, TokenRoadSendsTheTokenInPiecesAndShowsTheNotification) {
    FixedTokenSource source;
    source.token = {QString(450, QLatin1Char('T')), QStringLiteral("SECID-1"),
                    QStringLiteral("jdoe@test.domain"), QStringLiteral("JDOE")};
    InstallFederatedTokenSource(&source);
    // The setup also carries the domain name, which the notification repeats. Accepted answers the
    // EssoValidate call although it names AvCode: answers are given by position, and the trace
    // below checks the real name.
    Conversation server({{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0", "TEST.DOMAIN", "1"}},
                         Accepted,
                         {GetUserInfo, UserDetails()},
                         {GetLinkorInfo, {"0"}},
                         Intro,
                         NoDivisions,
                         EmptyContext});
    const auto error = ConnectTo(server);
    // The source is a local variable, so it is uninstalled before the first ASSERT, which could
    // leave the test early with the pointer still installed.
    InstallFederatedTokenSource(nullptr);

    ASSERT_FALSE(error) << qPrintable(component.RPCLError());
    EXPECT_EQ(server.Trace(), QStringList({SignonSetup, EssoValidate, GetUserInfo, GetLinkorInfo,
                                           IntroMsg, DivisionGet, CreateContext}));
    const RequestParam token = server.RequestFor(EssoValidate).params.value(0);
    EXPECT_EQ(token.type, '3');
    ASSERT_EQ(token.list.size(), 3);
    EXPECT_EQ(token.list[0].first, QStringLiteral("0"));
    EXPECT_EQ(token.list[2].first, QStringLiteral("2"));
    EXPECT_EQ(token.list[0].second.size(), 200);
    EXPECT_EQ(token.list[1].second.size(), 200);
    EXPECT_EQ(token.list[2].second.size(), 50);
    EXPECT_TRUE(ui.WasShown(
        QStringLiteral("notification: JDOE has a connection to TEST.DOMAIN using IPv4.")));
    // Every new connection drops the token; the other values stay.
    EXPECT_TRUE(component.FedoToken().isEmpty());
    EXPECT_EQ(component.FedoSECID(), QStringLiteral("SECID-1"));
}

// After a refused token the window follows; the identity is bound only when
// the window signed the user on (the call carries the binding secret, and the
// server binds nobody on a connection that is not signed on).
class TokenThenWindow : public SignonRoads {
  protected:
    // The base SetUp has to run as well, since it sets the server address. The registry sandbox is
    // a member and already exists here, so the secret is written inside it.
    void SetUp() override {
        SignonRoads::SetUp();
        WriteRegistryString(RegistryRoot::LocalMachine, BindingSecretKey, BindingSecretValue,
                            Encipher(QStringLiteral("binding-secret")));
        source.token = {QStringLiteral("TOKEN"), QStringLiteral("SECID-1"), QString(),
                        QStringLiteral("JDOE")};
        InstallFederatedTokenSource(&source);
    }
    // Runs before the members are destroyed, so the installed pointer does not outlast source.
    void TearDown() override { InstallFederatedTokenSource(nullptr); }

    // The token refused, then a window sign-on that binds the identity
    // before the context is made.
    static std::vector<Exchange> RefusedTokenThenWindowThatBinds() {
        std::vector<Exchange> script =
            std::vector<Exchange>{
                SilentSetup, {AvCode, {"0", "0", "0", ""}}, WindowSetup, Intro, Accepted} +
            AfterWindowSignOn();
        // The last exchange is the empty context, so inserting one place before the end puts the
        // binding between the division list and the context, where the client makes that call.
        script.insert(script.end() - 1, Exchange{IamBindUser, {"1"}, {}});
        return script;
    }

    FixedTokenSource source;
};

// The trace ends with the good-bye straight after the intro text and holds no IamBindUser. The
// mode has also moved from the token to the codes, because the window took over.
TEST_F(TokenThenWindow, ACancelledWindowSendsNoBinding) {
    Conversation server({SilentSetup, {AvCode, {"0", "0", "0", ""}}, WindowSetup, Intro});
    ui.WindowScript.push_back({Action::Kind::Cancel});
    const auto error = ConnectTo(server);

    ExpectNotCompleted(error, QStringLiteral("User Cancelled Login Process"));
    EXPECT_EQ(server.Trace(),
              QStringList({SignonSetup, EssoValidate, SignonSetup, IntroMsg, SessionCommand::Bye}));
    EXPECT_EQ(component.LogIn()->Mode(), TLoginMode::lmAVCodes);
}

TEST_F(TokenThenWindow, AWindowSignOnBindsTheIdentity) {
    Conversation server(RefusedTokenThenWindowThatBinds());
    ui.WindowScript.push_back(
        ScriptedSignonUserInterface::Ok(QStringLiteral("acc"), QStringLiteral("ver")));
    const auto error = ConnectTo(server);

    ASSERT_FALSE(error) << qPrintable(component.RPCLError());
    EXPECT_EQ(server.Trace(),
              QStringList({SignonSetup, EssoValidate, SignonSetup, IntroMsg, AvCode, GetUserInfo,
                           GetLinkorInfo, DivisionGet, IamBindUser, CreateContext}));
    // The binding carries two parameters: the SECID from the token source, then the stored secret,
    // already deciphered.
    const Request bind = server.RequestFor(IamBindUser);
    ASSERT_EQ(bind.params.size(), 2);
    EXPECT_EQ(bind.params[0].value, QStringLiteral("SECID-1"));
    EXPECT_EQ(bind.params[1].value, QStringLiteral("binding-secret"));
}

// The secret goes out as it is meant: the enciphered one deciphered, a clear
// one as it stands, also when its ends look like the cipher's markers.
TEST_F(TokenThenWindow, TheBindingSecretIsSentAsStored) {
    struct Case {
        const char* name;
        QString value;
        QString sent;
    };
    const QString looksEnciphered = QStringLiteral("1-binding-secret-2");
    // Proves the premise of the second case: this clear text passes TryDecipher, so its content
    // cannot tell whether it was enciphered. The name of the registry value it is stored under has
    // to decide.
    ASSERT_TRUE(TryDecipher(looksEnciphered).has_value());
    for (const Case& c : {Case{"enciphered", Encipher(QStringLiteral("binding-secret")),
                               QStringLiteral("binding-secret")},
                          Case{"clear", looksEnciphered, looksEnciphered}}) {
        SCOPED_TRACE(c.name);
        // The clear case is the one whose stored and sent texts are equal; it goes under
        // ClearBindingSecretValue.
        const bool clear = c.value == c.sent;
        // SetUp has stored an enciphered secret already. Removed first, it cannot be found in the
        // clear case, where only the other value should exist.
        DeleteRegistryValue(RegistryRoot::LocalMachine, BindingSecretKey, BindingSecretValue);
        WriteRegistryString(RegistryRoot::LocalMachine, BindingSecretKey,
                            clear ? ClearBindingSecretValue : BindingSecretValue, c.value);
        Conversation server(RefusedTokenThenWindowThatBinds());
        ui.WindowScript.push_back(
            ScriptedSignonUserInterface::Ok(QStringLiteral("acc"), QStringLiteral("ver")));
        ASSERT_FALSE(ConnectTo(server)) << qPrintable(component.RPCLError());
        EXPECT_EQ(server.RequestFor(IamBindUser).params.value(1).value, c.sent);
        // The component and the registry are shared by both rounds, so the connection and the
        // clear value are removed before the next one.
        component.SetConnected(false);
        DeleteRegistryValue(RegistryRoot::LocalMachine, BindingSecretKey, ClearBindingSecretValue);
    }
}

// What the sign-on window's OK does with the answers of "KMV AV CODE".
struct WindowCase {
    const char* name;
    std::vector<Action> window;
    std::vector<Exchange> answers;  // after the intro text
    std::vector<VerifyAction> verifyCode;
    bool signsOn;
    QStringList shown;  // entries of Shown expected, in order
};

class WindowOk : public SignonRoads, public testing::WithParamInterface<WindowCase> {};

// Runs one window sign-on: the case's answers follow the setup and the intro text, and a case that
// signs on gets the remaining answers as well. Otherwise the script is over after the case's own
// answers and the client's next request receives the good-bye.
TEST_P(WindowOk, Answer) {
    const WindowCase& c = GetParam();
    std::vector<Exchange> exchanges = std::vector<Exchange>{WindowSetup, Intro} + c.answers;
    if (c.signsOn) {
        exchanges = exchanges + AfterWindowSignOn();
    }
    Conversation server(exchanges);
    ui.WindowScript.assign(c.window.begin(), c.window.end());
    ui.VerifyCodeScript.assign(c.verifyCode.begin(), c.verifyCode.end());

    const auto error = ConnectTo(server);
    EXPECT_EQ(!error.has_value(), c.signsOn) << qPrintable(component.RPCLError());
    QStringList shown = ui.Shown;
    // Drops the entries that belong to the window itself, its intro text, labels and opening, so a
    // case lists only the messages and dialogs that its own answers cause.
    shown.erase(std::remove_if(shown.begin(), shown.end(),
                               [](const QString& s) {
                                   return s.startsWith(QStringLiteral("intro:")) ||
                                          s.startsWith(QStringLiteral("labels:")) ||
                                          s == QStringLiteral("sign-on window");
                               }),
                shown.end());
    EXPECT_EQ(shown, c.shown);
}

// The carriage return ends the first line; a cancelled change appends its reason behind it.
const QString NotChanged = QStringLiteral("message: Your VERIFY code was not changed.\r");

INSTANTIATE_TEST_SUITE_P(
    SignonWindow, WindowOk,
    testing::Values(
        WindowCase{"RefusedForGood",
                   {ScriptedSignonUserInterface::Ok("acc", "ver")},
                   {{AvCode, {"42", "1", "0", "Your account is locked."}}},
                   {},
                   false,
                   {"error: Your account is locked."}},
        WindowCase{"RefusedThenAccepted",
                   {ScriptedSignonUserInterface::Ok("acc", "bad"),
                    ScriptedSignonUserInterface::Ok("acc", "good")},
                   {{AvCode, {"0", "0", "0", "Not a valid pair."}}, Accepted},
                   {},
                   true,
                   {"error: Not a valid pair."}},
        WindowCase{"TypedTogetherInTheAccessField",
                   {ScriptedSignonUserInterface::Ok("acc;ver", "")},
                   {Accepted},
                   {},
                   true,
                   {}},
        WindowCase{
            "NothingTypedCancels", {ScriptedSignonUserInterface::Ok("", "")}, {}, {}, false, {}},
        WindowCase{"ForcedChangeCancelled",
                   {ScriptedSignonUserInterface::Ok("acc", "oldcode1")},
                   {{AvCode, {"42", "0", "1", ""}}},
                   {{VerifyAction::Kind::Cancel, {}}},
                   false,
                   {"warning: You must change your VERIFY CODE at this time.", "verify-code change",
                    NotChanged + "You chose to cancel the change.\r"}},
        WindowCase{"ForcedChangeDone",
                   {ScriptedSignonUserInterface::Ok("acc", "oldcode1")},
                   {{AvCode, {"42", "0", "1", ""}}, {ChangeVerifyCode, {"0"}}},
                   {{VerifyAction::Kind::Ok, {"", "newcode2", "newcode2"}}},
                   true,
                   {"warning: You must change your VERIFY CODE at this time.", "verify-code change",
                    "message: Your VERIFY CODE has been changed"}},
        WindowCase{"OptionalChangeClosedStillSignsOn",
                   {ScriptedSignonUserInterface::Ok("acc", "ver", true)},
                   {Accepted},
                   {{VerifyAction::Kind::Close, {}}},
                   true,
                   {"verify-code change"}},
        WindowCase{"ServerMessageAfterSignOn",
                   {ScriptedSignonUserInterface::Ok("acc", "ver")},
                   {{AvCode, {"42", "0", "0", "", "", "2", "You last signed on", "yesterday"}}},
                   {},
                   true,
                   {"post-sign-on: You last signed on|yesterday"}}),
    [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

}  // namespace
