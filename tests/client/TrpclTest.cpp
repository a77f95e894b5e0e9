// The call component: its settings, the four call forms, the failure route,
// the connection life cycle with shared connections, and the keep-alive.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QTest>

#include "linkor/base/Exception.h"
#include "linkor/base/MFunStr.h"
#include "linkor/client/SharedConnections.h"
#include "linkor/client/Trpcl.h"
#include "linkor/util/ZQRHash.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/LineBlocks.h"
#include "linkor/wire/ServerProcedures.h"
#include "linkor/wire/Wsockc.h"
#include "tests/client/CodePairComponent.h"
#include "tests/signon/Conversation.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/support/ScriptedSignonUserInterface.h"

using namespace ServerProcedure;

namespace {

// The tests below write under this key in the registry sandbox they open first, and the component
// reads its machine settings from the same key when it is constructed.
const QString MachineKey = QStringLiteral("Software\\Mervo\\Linkor");
// Reads one value of the machine key back as text. The defaults test takes an empty answer to mean
// that nothing was written.
QString Machine(const char* name) {
    return ReadRegistryString(RegistryRoot::LocalMachine, MachineKey, QString::fromLatin1(name));
}

// Runs the event loop until the condition holds or five seconds pass.
template <typename Condition>
bool WaitFor(Condition condition) {
    // The deadline bounds the wait so that a condition that never holds fails the test instead of
    // hanging it. The condition runs many times, so it must be repeatable and free of side
    // effects.
    QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Asks once more instead of returning true or false from the loop, so a condition that became
    // true during the last slice of events still counts, even if the deadline passed in that
    // slice.
    return condition();
}

// The sandbox comes before the component because the constructor reads the registry. With nothing
// written there, each value checked here comes from the component itself.
TEST(TrpclSettings, NewComponentHasTheDefaultsAndWritesNoSetting) {
    RegistrySandbox registry;
    TRPCLinkor component;
    EXPECT_EQ(component.RpcVersion(), QStringLiteral("0"));
    EXPECT_EQ(component.RPCTimeLimit(), 30);
    EXPECT_EQ(component.Socket(), 0);
    EXPECT_TRUE(component.KernelLogIn());
    EXPECT_EQ(component.ShowErrorMsgs(), TShowErrorMsgs::semRaise);
    EXPECT_EQ(component.LinkorVersion(), QStringLiteral("ZQR*1.1*65"));
    EXPECT_EQ(component.Server(), QStringLiteral("LINKORSERVER"));
    EXPECT_EQ(component.ListenerPort(), 9200);
    EXPECT_TRUE(component.ClearParameters());
    EXPECT_TRUE(component.ClearResults());
    EXPECT_EQ(component.KeepAliveInterval(), 81000);
    EXPECT_FALSE(component.KeepAliveActive());
    EXPECT_EQ(component.LogIn()->Mode(), TLoginMode::lmAVCodes);
    EXPECT_FALSE(component.LogIn()->PromptDivision());
    EXPECT_TRUE(component.LogIn()->DivList().isEmpty());
    EXPECT_TRUE(component.User()->Name().isEmpty());
    EXPECT_FALSE(component.User()->VerifyCodeChngd());

    // Reading the defaults must not store them: each of the four names is still empty in the
    // registry after the component was built and its getters were called.
    for (const char* name : {"ClearParameters", "ClearResults", "Server", "ListenerPort"}) {
        EXPECT_TRUE(Machine(name).isEmpty()) << name;
    }
}

// Settings are taken up during construction, so each component here is built after the values it
// should see have been written.
TEST(TrpclSettings, MachineSettingsAreReadAndBadNumbersRefused) {
    RegistrySandbox registry;
    WriteRegistryString(RegistryRoot::LocalMachine, MachineKey, "ClearParameters", "0");
    WriteRegistryString(RegistryRoot::LocalMachine, MachineKey, "ClearResults", "0");
    WriteRegistryString(RegistryRoot::LocalMachine, MachineKey, "Server", "db.example");
    WriteRegistryString(RegistryRoot::LocalMachine, MachineKey, "ListenerPort", "9300");
    {
        TRPCLinkor component;
        EXPECT_FALSE(component.ClearParameters());
        EXPECT_FALSE(component.ClearResults());
        EXPECT_EQ(component.Server(), QStringLiteral("db.example"));
        EXPECT_EQ(component.ListenerPort(), 9300);
    }
    // One text that is no number, one number above 65535, the highest TCP port, and one below
    // zero. None falls back to the default 9200; each makes the constructor throw.
    for (const char* bad : {"abc", "70000", "-1"}) {
        WriteRegistryString(RegistryRoot::LocalMachine, MachineKey, "ListenerPort", bad);
        // The declaration itself is the statement under test, so the exception has to come from
        // the constructor and not from a later call.
        EXPECT_THROW(TRPCLinkor component, Exception) << bad;
    }
}

TEST(TrpclSettings, WritersCarryTheirEffects) {
    RegistrySandbox registry;
    TRPCLinkor component;
    // Pairs of the value written and the value read back. Thirty is the floor: 10 and -5 both read
    // as 30, 30 stays, and 45 is kept as it is.
    const std::pair<int, int> limits[] = {{10, 30}, {45, 45}, {30, 30}, {-5, 30}};
    for (const auto& [written, read] : limits) {
        component.SetRPCTimeLimit(written);
        EXPECT_EQ(component.RPCTimeLimit(), read) << written;
    }
    // Writing index 2 of an empty list creates the entries before it as well, which is why the
    // count below is 3 and not 1.
    component.Param()[2]->SetValue(QStringLiteral("x"));
    component.SetClearParameters(false);
    EXPECT_EQ(component.Param().Count(), 3);
    // Turning the flag on empties the list at once, without waiting for a call; turning it off two
    // lines earlier left the three entries alone. The results flag below behaves the same way.
    component.SetClearParameters(true);
    EXPECT_EQ(component.Param().Count(), 0);
    component.SetResults({QStringLiteral("a"), QStringLiteral("b")});
    component.SetClearResults(false);
    EXPECT_EQ(component.Results().size(), 2);
    component.SetClearResults(true);
    EXPECT_TRUE(component.Results().isEmpty());

    // A connection asked for while the component is loading leaves none behind here: after Loaded
    // has run, Connected reads false, the socket is 0 and no exception has come out.
    component.SetLoading(true);
    component.SetConnected(true);
    component.Loaded();
    EXPECT_FALSE(component.Connected());
    EXPECT_EQ(component.Socket(), 0);
}

// Constructing a component must not turn the event loop. If it did, application code waiting in
// the queue could run in the middle of the construction.
TEST(TrpclSettings, ANewComponentLetsNoPendingEventRun) {
    RegistrySandbox registry;
    QObject receiver;
    bool ran = false;
    QMetaObject::invokeMethod(
        &receiver, [&] { ran = true; }, Qt::QueuedConnection);
    TRPCLinkor component;
    EXPECT_FALSE(ran);
    // Shows that the event really was queued and able to run. Without this the check above would
    // also pass for an event that was never posted.
    EXPECT_TRUE(WaitFor([&] { return ran; }));
}

using Trpcl = CodePairComponent;

TEST_F(Trpcl, FirstCallConnectsSignsOnAndCreatesTheEmptyContextBeforeItIsSent) {
    // The replies are scripted in the order the requests must arrive: first those of a sign-on
    // that asks the user nothing, then the one for the application's call.
    Conversation server(SilentSignOn() +
                        std::vector<Exchange>{{AppProc, {"one", "two", "", "four"}}});
    Use(server);
    SetAppCall(QStringLiteral("hello"));
    QString seenParam;
    std::vector<QString> procedures;
    int calls = 0;
    // The handler runs while the call's parameters are still in place, so it can read "hello" here
    // although the count is 0 once Call has returned.
    component.OnRPCCall = [&](TRPCLinkor& sender) {
        procedures.push_back(sender.RemoteProcedure());
        if (sender.RemoteProcedure() == AppProc) {
            ++calls;
            seenParam = sender.Param()[0]->Value();
        }
    };

    component.Call();

    // Nothing connected the component beforehand, so this one Call causes all seven requests. The
    // context is created after the sign-on and before the application's procedure is sent.
    EXPECT_EQ(server.Trace(), QStringList({SignonSetup, AvCode, DivisionGet, GetUserInfo,
                                           GetLinkorInfo, CreateContext, AppProc}));
    const Request call = server.RequestFor(AppProc);
    EXPECT_EQ(call.version, QStringLiteral("0"));
    EXPECT_EQ(call.params.value(0).value, QStringLiteral("hello"));
    EXPECT_EQ(component.Results(), QStringList({"one", "two", "", "four"}));
    // The sign-on's own calls fire the event too.
    EXPECT_EQ(procedures.size(), 6u);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenParam, QStringLiteral("hello"));
    // The lines are joined with CR LF between them and none at the end. The empty third line
    // therefore shows as two breaks in a row, and it is kept in Results too.
    EXPECT_EQ(component.OnCallResultStr(), QStringLiteral("one\r\ntwo\r\n\r\nfour"));
    EXPECT_EQ(component.Param().Count(), 0);
    // The sign-on ran other procedures in the middle of this call, yet the application's own
    // procedure name is back in place afterwards, ready for another call.
    EXPECT_EQ(component.RemoteProcedure(), AppProc);
    EXPECT_TRUE(component.Connected());
    EXPECT_TRUE(component.KeepAliveActive());
    EXPECT_EQ(SharedConnections::UsersOf(component.Socket()), 1);
}

TEST_F(Trpcl, CallFormsSplitLinesAndResultsAccumulateWithoutClearResults) {
    Conversation server(SilentSignOn() + std::vector<Exchange>{{AppProc, {"a", "b"}},
                                                               {AppProc, {"c"}},
                                                               {AppProc, {"x", "y"}},
                                                               {AppProc, {"z"}}});
    Use(server);
    component.SetConnected(true);
    component.SetRemoteProcedure(AppProc);
    // With the flag off, the second Call appends its "c" to the "a" and "b" of the first instead
    // of replacing them.
    component.SetClearResults(false);
    component.Call();
    component.Call();
    EXPECT_EQ(component.Results(), QStringList({"a", "b", "c"}));
    QStringList buffer{QStringLiteral("old")};
    // The buffer's earlier content is replaced, not added to, even though ClearResults is off:
    // "old" is gone and only this reply's lines remain.
    component.lstCall(buffer);
    EXPECT_EQ(buffer, QStringList({"x", "y"}));
    EXPECT_EQ(component.strCall(), QStringLiteral("z"));
    // lstCall and strCall hand their reply to the caller only, so the accumulated Results are the
    // same as before those two calls.
    EXPECT_EQ(component.Results(), QStringList({"a", "b", "c"}));
}

// Call writes this call's lines over the last call's strings: Results still
// start empty, a copy someone holds keeps its lines, and a call made from the
// event while a call runs lands before the outer call's lines, as it always did.
TEST_F(Trpcl, CallStartsFromEmptyResultsWhateverItReuses) {
    Conversation server(SilentSignOn() +
                        std::vector<Exchange>{{AppProc, {"first line", "second"}},
                                              {AppProc, {"a line longer than before", "", "z"}},
                                              {AppProc, {"q"}},
                                              {AppProc, {"outer"}},
                                              {AppProc, {"inner"}}});
    Use(server);
    component.SetConnected(true);
    component.SetRemoteProcedure(AppProc);
    component.Call();
    EXPECT_EQ(component.Results(), QStringList({"first line", "second"}));
    // This copy may share its data with the component's list, since Qt lists are implicitly
    // shared. A call that wrote over the old strings without regard to other holders would change
    // it.
    const QStringList held = component.Results();
    component.Call();
    EXPECT_EQ(component.Results(), QStringList({"a line longer than before", "", "z"}));
    EXPECT_EQ(held, QStringList({"first line", "second"}));

    bool emptyDuringCall = false;
    // The event sees Results already emptied: the old lines go before the handler runs, and the
    // new line "q" is added only after it.
    component.OnRPCCall = [&](TRPCLinkor& sender) { emptyDuringCall = sender.Results().isEmpty(); };
    component.Call();
    EXPECT_TRUE(emptyDuringCall);
    EXPECT_EQ(component.Results(), QStringList({"q"}));

    bool nested = false;
    component.OnRPCCall = [&](TRPCLinkor& sender) {
        // The nested call fires this same handler, so the flag must be set before Call is made.
        // Otherwise every nested call would start another one.
        if (!nested) {
            nested = true;
            sender.Call();
        }
    };
    component.Call();
    // The outer request was sent first and so took the scripted reply "outer"; the event fired
    // with that reply not yet in Results. The nested call then ran to its end and added "inner",
    // after which the outer call added its own line.
    EXPECT_EQ(component.Results(), QStringList({"inner", "outer"}));
}

// strCall, lstCall and the transport's tCall decode a short result over the
// storage of the last one they handed out once the caller has let go of it:
// a result the caller holds never changes, and one let go of serves results
// of any length, an empty one included.
TEST_F(Trpcl, ResultsHandedOutNeverChangeWhateverTheNextCallReuses) {
    Conversation server(SilentSignOn() +
                        std::vector<Exchange>{{AppProc, {"a longer first text"}},
                                              {AppProc, {"second"}},
                                              {AppProc, {"third, longer than the second"}},
                                              {AppProc, {}},
                                              {AppProc, {"after empty"}},
                                              {AppProc, {"one line", "two lines"}},
                                              {AppProc, {"x"}},
                                              {AppProc, {"longer than one line", "and more"}},
                                              {AppProc, {"session text"}},
                                              {AppProc, {"next"}},
                                              {AppProc, {"first", "", "third"}},
                                              {AppProc, {"a", "b"}},
                                              {AppProc, {"c", "d", "e"}},
                                              {AppProc, {"f"}},
                                              {AppProc, {"g", "h"}}});
    Use(server);
    component.SetConnected(true);
    component.SetRemoteProcedure(AppProc);
    // The caller keeps this result, so the next call may not decode over it. The later results are
    // temporaries that end with their statement, which leaves their storage free for the call
    // after.
    const QString held = component.strCall();
    EXPECT_EQ(component.strCall(), QStringLiteral("second"));
    EXPECT_EQ(held, QStringLiteral("a longer first text"));
    EXPECT_EQ(component.strCall(), QStringLiteral("third, longer than the second"));
    // A reply without data gives a null string, not merely an empty one. The next call then has to
    // decode a normal text again after that null result.
    EXPECT_TRUE(component.strCall().isNull());
    EXPECT_EQ(component.strCall(), QStringLiteral("after empty"));

    const QStringList heldLines = component.lstCall();
    EXPECT_EQ(component.lstCall(), QStringList({"x"}));
    EXPECT_EQ(heldLines, QStringList({"one line", "two lines"}));
    EXPECT_EQ(component.lstCall(), QStringList({"longer than one line", "and more"}));

    QString sec;
    QString app;
    TParams none;
    // Goes to the transport directly on the component's open socket, past the component's own call
    // forms, because tCall reuses storage by itself and must keep the same promise to its caller.
    const QString heldText = component.Transport().tCall(component.Socket(), AppProc,
                                                         QStringLiteral("0"), &none, sec, app, 30);
    EXPECT_EQ(component.Transport().tCall(component.Socket(), AppProc, QStringLiteral("0"), &none,
                                          sec, app, 30),
              QStringLiteral("next"));
    EXPECT_EQ(heldText, QStringLiteral("session text"));

    // A short list is made in the array of the last one when the caller has
    // let go of that list: a string or a list it still holds stays as it was.
    const QString heldLine = component.lstCall().at(0);
    EXPECT_EQ(component.lstCall(), QStringList({"a", "b"}));
    EXPECT_EQ(heldLine, QStringLiteral("first"));
    component.Call();
    // Two holders at once: a copy of the whole list and one string out of it. The next two calls,
    // with one line and then two, must change neither of them.
    const QStringList heldResults = component.Results();
    const QString heldResult = component.Results().at(1);
    component.Call();
    EXPECT_EQ(component.Results(), QStringList({"f"}));
    EXPECT_EQ(heldResults, QStringList({"c", "d", "e"}));
    component.Call();
    EXPECT_EQ(component.Results(), QStringList({"g", "h"}));
    EXPECT_EQ(heldResult, QStringLiteral("d"));
}

// Long results, decoded as they arrive and written over the memory of the
// last ones: each form hands out its own reply, and the lines and texts a
// caller still holds stay as they were, whatever later calls reuse.
TEST_F(Trpcl, LongResultsReuseTheLastOnesAndHeldOnesNeverChange) {
    const auto longLines = [](int count, int seed) {
        QStringList lines;
        for (int i = 0; i < count; ++i) {
            // Empty lines among them, but not the last: a break at the very
            // end adds no line.
            lines << QString((i * seed) % 97 + (i + 1 == count ? 1 : 0),
                             QChar(u'a' + (i + seed) % 26));
        }
        return lines;
    };
    std::vector<Exchange> exchanges;
    for (int seed = 1; seed <= 10; ++seed) {
        // Counts run from 3500 to 8000 lines, and the seed changes both lengths and letters. A
        // line left over from an earlier reply would therefore show up in a comparison. The entry
        // at index n was made with seed n + 1.
        exchanges.push_back({AppProc, longLines(3000 + 500 * seed, seed)});
    }
    Conversation server(SilentSignOn() + exchanges);
    Use(server);
    component.SetConnected(true);
    component.SetRemoteProcedure(AppProc);
    component.Call();
    EXPECT_EQ(component.Results(), exchanges[0].lines);
    const QStringList heldResults = component.Results();
    component.Call();
    EXPECT_EQ(component.Results(), exchanges[1].lines);
    EXPECT_EQ(heldResults, exchanges[0].lines);

    // The held list covers the case where storage is in use, the two unheld lstCall results after
    // it the case where storage has been let go and may be written over.
    const QStringList heldLines = component.lstCall();
    const QString heldLine = heldLines.at(1234);
    EXPECT_EQ(heldLines, exchanges[2].lines);
    EXPECT_EQ(component.lstCall(), exchanges[3].lines);
    EXPECT_EQ(component.lstCall(), exchanges[4].lines);
    EXPECT_EQ(heldLines, exchanges[2].lines);
    EXPECT_EQ(heldLine, exchanges[2].lines.at(1234));

    // Results still hold the second reply here, because the lstCall calls in between did not touch
    // them. The two calls below append to it: 4000 + 6000 + 6500 = 16500 lines.
    component.SetClearResults(false);
    component.Call();
    component.Call();
    EXPECT_EQ(component.Results(), exchanges[1].lines + exchanges[5].lines + exchanges[6].lines);
    EXPECT_EQ(heldResults, exchanges[0].lines);

    // strCall returns the reply as one text with its line breaks. The held one must survive the
    // two later calls, of which the second can reuse what the first let go.
    const QString heldText = component.strCall();
    EXPECT_EQ(heldText, Conversation::ReplyData(exchanges[7].lines));
    EXPECT_EQ(component.strCall(), Conversation::ReplyData(exchanges[8].lines));
    EXPECT_EQ(component.strCall(), Conversation::ReplyData(exchanges[9].lines));
    EXPECT_EQ(heldText, Conversation::ReplyData(exchanges[7].lines));
}

// The memory a long result leaves for the next call to write over goes: at
// once when a short call follows, a moment after the last call when none
// does; and a short result never keeps the long one's storage.
TEST_F(Trpcl, TheMemoryALongResultLeavesGoesAfterIt) {
    // Twenty thousand lines of 20 characters make the reply long in both its number of lines and
    // its text, so both kinds of storage grow large.
    const QStringList manyLines(20000, QString(20, QChar(u'x')));
    // Long enough to arrive in several receives, in lines that take no blocks.
    const QStringList fewLongLines{QString(40000, QChar(u'y')), QString(40000, QChar(u'z'))};
    const QStringList shortLines{QStringLiteral("short")};
    Conversation server(SilentSignOn() + std::vector<Exchange>{{AppProc, manyLines},
                                                               {AppProc, fewLongLines},
                                                               {AppProc, manyLines},
                                                               {AppProc, shortLines},
                                                               {AppProc, manyLines}});
    Use(server);
    component.SetConnected(true);
    component.SetRemoteProcedure(AppProc);

    EXPECT_EQ(component.lstCall(), manyLines);
    // The list compared above was a temporary and ended with its statement, so the memory of its
    // lines now lies in the pool for the next call.
    EXPECT_GT(LineBlocks::PooledChars(), 0);
    const QStringList fewLines = component.lstCall();
    EXPECT_EQ(fewLines, fewLongLines);
    EXPECT_EQ(LineBlocks::PooledChars(), 0);
    // The array must not be the one from the call before: that held 20000 entries, and this list
    // has two. A capacity above 16384 would mean that the small list keeps the large array alive.
    EXPECT_LE(fewLines.capacity(), 16384);

    EXPECT_EQ(component.strCall(), Conversation::ReplyData(manyLines));
    const QString shortText = component.strCall();
    EXPECT_EQ(shortText, Conversation::ReplyData(shortLines));
    // The text before it had more than 400000 characters. If the short one had been decoded into
    // that storage, its capacity would show it.
    EXPECT_LE(shortText.capacity(), 64 * 1024);

    EXPECT_EQ(component.lstCall(), manyLines);
    EXPECT_GT(LineBlocks::PooledChars(), 0);
    // No further call is made here. qWaitFor keeps the event loop running while it asks, and the
    // pool has to become empty within 15 seconds on its own.
    EXPECT_TRUE(QTest::qWaitFor([] { return LineBlocks::PooledChars() == 0; }, 15'000));
}

// A failure reported by the server in the security segment, on each route.
enum class Route { Handler, Raise, Quiet };

class FailureRoute : public Trpcl, public testing::WithParamInterface<Route> {};

TEST_P(FailureRoute, ServerRefusal) {
    // The reply carries data as well as a security text, so the routes can be told apart by what
    // happens to "partial".
    Conversation server(SilentSignOn() +
                        std::vector<Exchange>{{AppProc, {"partial"}, "Access denied."}});
    Use(server);
    SetAppCall(QStringLiteral("x"));
    int handled = 0;
    if (GetParam() == Route::Handler) {
        component.OnRPCLFailure = [&](TRPCLinkor&) { ++handled; };
    }
    if (GetParam() == Route::Quiet) {
        component.SetShowErrorMsgs(TShowErrorMsgs::semQuiet);
    }
    bool fired = false;
    component.OnRPCCall = [&](TRPCLinkor&) { fired = true; };

    // Declared outside the try so that it can be checked after an exception too. On the Raise
    // route the assignment never takes place and it stays empty.
    QString result;
    try {
        result = component.strCall();
        // Reached only when strCall returned normally, so it fails the test if the Raise route did
        // not raise. The handler below covers the opposite mistake, a raise on one of the other
        // routes.
        EXPECT_NE(GetParam(), Route::Raise);
    } catch (const ELinkorError& error) {
        EXPECT_EQ(GetParam(), Route::Raise);
        EXPECT_EQ(error.Code(), 0);
        EXPECT_EQ(error.Action(), QStringLiteral("Error Returned"));
        EXPECT_EQ(error.Message(), QStringLiteral("Access denied."));
    }
    EXPECT_EQ(component.RPCLError(), QStringLiteral("Access denied."));
    EXPECT_EQ(handled, GetParam() == Route::Handler ? 1 : 0);
    // Only the quiet route hands the data through despite the error. With a handler the failure
    // was dealt with, but the call still returns an empty string.
    EXPECT_EQ(result, GetParam() == Route::Quiet ? QStringLiteral("partial") : QString());
    EXPECT_TRUE(fired);
    EXPECT_EQ(component.Param().Count(), 0);
    // A refusal inside a complete reply is no transport failure, so the connection stays open on
    // all three routes.
    EXPECT_TRUE(component.Connected());
}

INSTANTIATE_TEST_SUITE_P(Routes, FailureRoute,
                         testing::Values(Route::Handler, Route::Raise, Route::Quiet));

class DroppedConnection : public Trpcl, public testing::WithParamInterface<Conversation::Ending> {};

TEST_P(DroppedConnection, LeavesTheComponentDisconnectedAndTheNextCallStartsAgain) {
    // The script has a single application exchange. The first strCall uses it up, and the second
    // meets the ending given by the parameter, a plain close or a reset.
    Conversation server(SilentSignOn() + std::vector<Exchange>{{AppProc, {"first"}}}, GetParam());
    Use(server);
    component.SetRemoteProcedure(AppProc);
    component.SetShowErrorMsgs(TShowErrorMsgs::semQuiet);
    EXPECT_EQ(component.strCall(), QStringLiteral("first"));
    component.SetRemoteProcedure(AppProc);
    component.Param()[0]->SetValue(QStringLiteral("lost"));
    EXPECT_EQ(component.strCall(), QString());
    EXPECT_FALSE(component.Connected());
    EXPECT_FALSE(component.KeepAliveActive());
    EXPECT_EQ(component.Socket(), 0);
    // The component was the only user of the shared connection, so losing it removes the entry
    // and, with the last entry, the table itself.
    EXPECT_FALSE(SharedConnections::TableExists());
    // A reset is reported with the socket error's own name and text. A plain close is no socket
    // error and is reported as a lost connection instead.
    const QString reason = GetParam() == Conversation::Ending::Reset
                               ? QStringLiteral("WSAECONNRESET - Connection reset by peer.")
                               : QStringLiteral("Function was: connection lost");
    EXPECT_TRUE(component.RPCLError().contains(reason)) << component.RPCLError().toStdString();
    EXPECT_EQ(component.Param().Count(), 0);

    // The next call connects and signs on from the start.
    EXPECT_EQ(component.strCall(), QStringLiteral("first"));
    EXPECT_TRUE(component.Connected());
    // Counts over both connections: one sign-on for the first and one for the second. The
    // procedure name outlived the failure, so strCall could be repeated without setting it again.
    EXPECT_EQ(server.Trace().count(SignonSetup), 2);
}

INSTANTIATE_TEST_SUITE_P(ClosedOrReset, DroppedConnection,
                         testing::Values(Conversation::Ending::Drop, Conversation::Ending::Reset),
                         [](const testing::TestParamInfo<Conversation::Ending>& info) {
                             // Gives the two cases readable names in the test output, where
                             // googletest would otherwise number them. The names must be unique
                             // and made of plain letters, digits or underscores.
                             return info.param == Conversation::Ending::Reset ? "Reset" : "Closed";
                         });

TEST_F(Trpcl, CreateContextRidesOnTheConnectionAndLeavesTheCallStateAlone) {
    // Three replies for one method: accepted, refused with a security text, and refused by a "0"
    // without any text.
    Conversation server(
        SilentSignOn() +
        std::vector<Exchange>{{CreateContext, {"1"}},
                              {CreateContext, {""}, "User does not have access to option"},
                              {CreateContext, {"0"}}});
    Use(server);
    component.SetConnected(true);
    const int socket = component.Socket();
    SetAppCall(QStringLiteral("kept"));
    component.SetResults({QStringLiteral("result")});

    EXPECT_TRUE(component.CreateContext(ExampleContext));
    EXPECT_EQ(component.CurrentContext(), ExampleContext);
    // Index 1 skips the request for the empty context that the sign-on sent at index 0. The name
    // travels enciphered, so it is deciphered before it is compared.
    EXPECT_EQ(Decipher(server.RequestFor(CreateContext, 1).params.value(0).value), ExampleContext);
    EXPECT_EQ(component.Socket(), socket);
    EXPECT_EQ(SharedConnections::UsersOf(socket), 1);
    EXPECT_TRUE(component.KeepAliveActive());
    EXPECT_EQ(component.Param()[0]->Value(), QStringLiteral("kept"));
    EXPECT_EQ(component.RemoteProcedure(), AppProc);
    EXPECT_EQ(component.Results(), QStringList{QStringLiteral("result")});

    // ShowErrorMsgs was not changed to quiet, yet the refusal comes back as false and not as an
    // exception. The context accepted before is dropped and not kept as current.
    EXPECT_FALSE(component.CreateContext(QStringLiteral("FORBIDDEN")));
    EXPECT_TRUE(component.CurrentContext().isEmpty());
    EXPECT_FALSE(component.CreateContext(QStringLiteral("REFUSED")));
    EXPECT_TRUE(component.Connected());
}

TEST_F(Trpcl, WritingServerDisconnectsOnlyForAnotherText) {
    Conversation server(SilentSignOn());
    Use(server);
    component.SetConnected(true);
    // The same text as the server in use, so the write is no change. The next one usually names
    // the same machine, but it is the text that is compared, so it disconnects.
    component.SetServer(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(component.Connected());
    component.SetServer(QStringLiteral("localhost"));
    EXPECT_FALSE(component.Connected());
    EXPECT_EQ(component.Socket(), 0);
    // The disconnect is an orderly one: the server is told goodbye and does not just see the
    // socket close.
    EXPECT_EQ(server.Trace().last(), SessionCommand::Bye);
}

TEST_F(Trpcl, RepeatedWritesOfConnectedChangeNothingButEmptyTheErrorTexts) {
    Conversation server(SilentSignOn());
    Use(server);
    component.SetConnected(true);
    const int socket = component.Socket();
    component.SetRPCLError(QStringLiteral("old"));
    component.LogIn()->SetErrorText(QStringLiteral("old"));
    // Already connected, so neither a new socket nor a second sign-on follows. The write still
    // empties both error texts, which makes an old error disappear even when nothing else is done.
    component.SetConnected(true);
    EXPECT_EQ(component.Socket(), socket);
    EXPECT_TRUE(component.RPCLError().isEmpty());
    EXPECT_TRUE(component.LogIn()->ErrorText().isEmpty());
    component.SetConnected(false);
    component.SetRPCLError(QStringLiteral("old"));
    component.SetConnected(false);
    EXPECT_TRUE(component.RPCLError().isEmpty());
    // The second write of false found nothing to close, so a single goodbye was sent in the whole
    // test.
    EXPECT_EQ(server.Trace().count(SessionCommand::Bye), 1);
}

TEST_F(Trpcl, KeepAliveIntervalFromTheServer) {
    // An accepted number is multiplied by 450: 200 gives 90000 and 15 gives 6750. For 14, for a
    // text that is no number and for an empty one the default 81000 stays.
    const std::pair<QString, int> cases[] = {
        {"200", 90000}, {"14", 81000}, {"15", 6750}, {"abc", 81000}, {"", 81000}};
    for (const auto& [units, interval] : cases) {
        // Each case gets its own server and a new component, so no interval carries over from the
        // case before. The component is declared second and is therefore destroyed first, while
        // its server still exists.
        Conversation server(SilentSignOn(units));
        TRPCLinkor fresh;
        fresh.SetServer(QStringLiteral("127.0.0.1"));
        fresh.SetListenerPort(server.Port());
        fresh.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
        fresh.SetConnected(true);
        EXPECT_TRUE(fresh.Connected()) << qPrintable(units);
        EXPECT_EQ(fresh.KeepAliveInterval(), interval) << qPrintable(units);
    }
}

TEST_F(Trpcl, FailingServerInformationShowsAMessageAndTheSignOnGoesOn) {
    std::vector<Exchange> exchanges = SilentSignOn();
    // Index 4 is the fifth request of the sign-on, GetLinkorInfo. Its failure is only shown to the
    // user, and since no number arrived the interval keeps its default.
    exchanges[4].security = "No such procedure";
    Conversation server(exchanges);
    Use(server);
    component.SetConnected(true);
    EXPECT_TRUE(component.Connected());
    EXPECT_TRUE(ui.WasShown(QStringLiteral(
        "message: A problem was encountered getting Linkor information.  No such procedure")));
    EXPECT_EQ(component.KeepAliveInterval(), 81000);
}

TEST_F(Trpcl, PulseOnTheTimerKeepsTheApplicationsCallState) {
    Conversation server(SilentSignOn() + std::vector<Exchange>{{ImHere, {"1"}}});
    Use(server);
    component.SetConnected(true);
    SetAppCall(QStringLiteral("kept"));
    // These settings differ from those a pulse needs: it is sent with its own version and without
    // parameters. All of them must be back afterwards, the kept parameter included.
    component.SetClearParameters(false);
    component.SetRpcVersion(QStringLiteral("3"));
    // Short enough for the timer to fire while WaitFor runs the event loop, so the pulse comes
    // from the timer and not from a direct call.
    component.SetKeepAliveInterval(20);

    ASSERT_TRUE(WaitFor([&] { return server.Trace().contains(ImHere); }));
    const Request pulse = server.RequestFor(ImHere);
    EXPECT_EQ(pulse.version, KeepAliveVersion);
    EXPECT_TRUE(pulse.params.isEmpty());
    // That the server has seen the request does not yet say that the component is done with it.
    // The state is compared only after the keep-alive runs again.
    ASSERT_TRUE(WaitFor([&] { return component.KeepAliveActive(); }));
    EXPECT_EQ(component.RemoteProcedure(), AppProc);
    EXPECT_EQ(component.RpcVersion(), QStringLiteral("3"));
    EXPECT_FALSE(component.ClearParameters());
    ASSERT_EQ(component.Param().Count(), 1);
    EXPECT_EQ(component.Param()[0]->Value(), QStringLiteral("kept"));
    // The script has just one pulse reply. The long interval keeps further pulses from reaching
    // the server before the test ends.
    component.SetKeepAliveInterval(60000);
}

TEST_F(Trpcl, FailingPulseGoesToOnPulseErrorAndTheStateIsRestored) {
    Conversation server(SilentSignOn() + std::vector<Exchange>{{ImHere, {""}, "Pulse refused."}});
    Use(server);
    component.SetConnected(true);
    SetAppCall(QStringLiteral("kept"));
    QString reported;
    component.OnPulseError = [&](TRPCLinkor&, const QString& text) { reported = text; };
    // Called directly, so no timer is involved. The failure goes to the pulse event alone and
    // raises nothing, although raising is the default for ordinary calls.
    component.SendPulse();
    EXPECT_EQ(reported, QStringLiteral("Pulse refused."));
    EXPECT_EQ(component.RemoteProcedure(), AppProc);
    EXPECT_EQ(component.Param()[0]->Value(), QStringLiteral("kept"));
    EXPECT_TRUE(component.ClearParameters());
}

TEST_F(Trpcl, ConnectFailingAfterTheSocketOpenedClosesItAndCanConnectAgain) {
    std::vector<Exchange> exchanges = SilentSignOn();
    // The last request of the sign-on is the one that creates the context, so the connect fails
    // when the socket is open and everything before it has succeeded.
    exchanges.back().security = "Context not registered";
    Conversation server(exchanges);
    Use(server);
    int handled = 0;
    // With a handler in place SetConnected returns instead of raising, and the count shows that
    // one failure is reported once and not again by each layer it passes.
    component.OnRPCLFailure = [&](TRPCLinkor&) { ++handled; };
    component.SetConnected(true);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(component.RPCLError(), QStringLiteral("Context not registered"));
    EXPECT_FALSE(component.Connected());
    EXPECT_FALSE(component.IsConnecting());
    EXPECT_EQ(component.Socket(), 0);
    EXPECT_FALSE(SharedConnections::TableExists());
    // The socket opened for the failed connect is closed with a goodbye, not abandoned, and the
    // shared table is gone along with its only user.
    EXPECT_EQ(server.Trace().last(), SessionCommand::Bye);

    Conversation good(SilentSignOn());
    Use(good);
    component.SetConnected(true);
    EXPECT_TRUE(component.Connected());
}

TEST_F(Trpcl, RefusedConnectIsRoutedAndAQuietCallSendsNothing) {
    int port = 0;
    {
        // Exists only to obtain a port number. The server is gone at the end of the block, so
        // nothing listens on that port when the component tries it.
        Conversation closed({});
        port = closed.Port();
    }
    component.SetListenerPort(port);
    try {
        component.SetConnected(true);
        ADD_FAILURE() << "no error raised";
    } catch (const ELinkorError& error) {
        EXPECT_EQ(error.Code(), SocketCode::ConnectionRefused);
    }
    EXPECT_FALSE(component.Connected());
    EXPECT_FALSE(component.IsConnecting());

    // The call's own connect is refused again: that is its one failure, and
    // nothing is sent on a socket it does not have.
    component.SetShowErrorMsgs(TShowErrorMsgs::semQuiet);
    component.SetRemoteProcedure(AppProc);
    int failures = 0;
    // Counts failures through the signal, since in quiet mode there is no exception to count. One
    // is right: the refused connect, with no second one for the call itself.
    QObject::connect(&component, &TRPCLinkor::failed, &component, [&] { ++failures; });
    EXPECT_EQ(component.strCall(), QString());
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(component.RPCLError().contains(QStringLiteral("WSAECONNREFUSED")))
        << qPrintable(component.RPCLError());
}

TEST_F(Trpcl, HandshakeAnsweredConnectionLostFailsTheConnect) {
    ScriptedServer server;
    // The handshake is answered, but with the text of a lost connection. An answer alone must not
    // count as a connection.
    server.ExpectRequest().Reply({}, {}, QByteArrayLiteral("(connection lost)"));
    server.Start();
    component.SetListenerPort(server.Port());
    component.SetShowErrorMsgs(TShowErrorMsgs::semQuiet);
    component.SetConnected(true);
    EXPECT_FALSE(component.Connected());
    EXPECT_EQ(component.Socket(), 0);
    EXPECT_TRUE(component.RPCLError().contains(QStringLiteral("connection lost")));
    // One request means that the component stopped after the handshake and did not start to sign
    // on over a connection it had been told was lost.
    EXPECT_EQ(server.Requests().size(), 1);
}

TEST_F(Trpcl, DebugModeShowsTheInstructionsAndStillConnects) {
    Conversation server(SilentSignOn());
    Use(server);
    component.SetDebugMode(true);
    component.SetConnected(true);
    EXPECT_TRUE(component.Connected());
    EXPECT_TRUE(ui.WasShown(
        QStringLiteral("message: Control of debugging has been moved from the client to the "
                       "server. To start a Debug session, do the following:\r\n\r\n1. On the "
                       "server")));
}

TEST_F(Trpcl, ConnectingElsewhereEmptiesTheFederatedValues) {
    Conversation first(SilentSignOn());
    Use(first);
    component.SetConnected(true);
    component.SetFedoSECID(QStringLiteral("S"));
    component.SetIPsecSecurity(2);
    // Disconnecting and connecting again to the same server keeps the SECID but sets the security
    // value back to 0. Both are set once more below so that the other server starts from values
    // that are not empty.
    component.SetConnected(false);
    component.SetConnected(true);
    EXPECT_EQ(component.FedoSECID(), QStringLiteral("S"));
    EXPECT_EQ(component.IPsecSecurity(), 0) << "a plain connection again is not encrypted";
    component.SetIPsecSecurity(2);
    component.SetConnected(false);

    Conversation second(SilentSignOn());
    // The address text is the same for both servers and only the port differs, as the first is
    // still listening. A different port alone is enough to count as elsewhere.
    Use(second);
    component.SetConnected(true);
    EXPECT_TRUE(component.FedoSECID().isEmpty());
    EXPECT_EQ(component.IPsecSecurity(), 0);
    EXPECT_EQ(component.IPprotocol(), 4);
}

TEST_F(Trpcl, OwnerCaptionIsLeftAloneWithoutATunnel) {
    QObject owner;
    // The owner is a plain QObject, so this is a dynamic property. It is declared before the
    // component, which is thus destroyed first and takes itself off its parent's list.
    owner.setProperty("windowTitle", QStringLiteral("Sample"));
    Conversation server(SilentSignOn());
    TRPCLinkor child(&owner);
    child.SetServer(QStringLiteral("127.0.0.1"));
    child.SetListenerPort(server.Port());
    child.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
    child.SetConnected(true);
    EXPECT_TRUE(child.Connected());
    EXPECT_EQ(owner.property("windowTitle").toString(), QStringLiteral("Sample"));
}

TEST_F(Trpcl, ParametersAreClearedAndTheKeepAliveRunsAgainHoweverACallEnds) {
    Conversation server(SilentSignOn() + std::vector<Exchange>{{AppProc, {"ok"}}});
    Use(server);
    component.SetConnected(true);
    ASSERT_TRUE(component.KeepAliveActive());

    // A value too long for its three-digit length fails in the composing.
    SetAppCall(QString(1000, QLatin1Char('x')));
    // The exception comes before anything is sent, so the one scripted reply is still there for
    // the second call. Clearing the parameters and starting the keep-alive cannot depend on a
    // request having gone out.
    EXPECT_THROW(component.Call(), Exception);
    EXPECT_EQ(component.Param().Count(), 0);
    EXPECT_TRUE(component.KeepAliveActive());

    // Minus one is no possible count, so a handler that never ran could not pass for one that saw
    // an empty list.
    int seenParams = -1;
    component.OnRPCCall = [&](TRPCLinkor& sender) {
        seenParams = sender.Param().Count();
        throw std::runtime_error("handler failed");
    };
    SetAppCall(QStringLiteral("x"));
    // The handler's own exception leaves Call with its type unchanged. It is no failure of the
    // connection, which stays open.
    EXPECT_THROW(component.Call(), std::runtime_error);
    EXPECT_EQ(seenParams, 1);
    EXPECT_EQ(component.Param().Count(), 0);
    EXPECT_TRUE(component.KeepAliveActive());
    EXPECT_TRUE(component.Connected());
}

TEST_F(Trpcl, CreateContextAfterAQuietlyFailedConnectOpensNoConnection) {
    ScriptedServer server;
    server.ExpectRequest().Reply({}, {}, QByteArrayLiteral("(connection lost)"));
    server.Start();
    component.SetListenerPort(server.Port());
    component.SetShowErrorMsgs(TShowErrorMsgs::semQuiet);
    // The component is not connected, so CreateContext connects first. That fails quietly, and the
    // method must then return false instead of going on without a socket.
    EXPECT_FALSE(component.CreateContext(ExampleContext));
    EXPECT_TRUE(component.RPCLError().contains(QStringLiteral("connection lost")))
        << "the connect's failure is the one reported: " << component.RPCLError().toStdString();
    EXPECT_TRUE(component.CurrentContext().isEmpty());
    EXPECT_EQ(component.Socket(), 0);
    EXPECT_FALSE(SharedConnections::TableExists());
    // Only the component's own handshake: the context call tried no other.
    EXPECT_FALSE(server.WaitForRequests(2, 500));

    component.SetShowErrorMsgs(TShowErrorMsgs::semRaise);
    try {
        component.CreateContext(ExampleContext);
        ADD_FAILURE() << "no error raised";
    } catch (const ELinkorError& error) {
        EXPECT_EQ(error.Code(), 10054) << "the connect's own failure comes first";
    }
}

// A user interface whose message box lets an application event in, which
// tries to connect another component in the middle of the sign-on.
class ReenteringUserInterface : public ScriptedSignonUserInterface {
  public:
    // May be empty, in which case the message is only recorded. The override records first and
    // calls this second, so the message is on record even if the callback does a great deal.
    std::function<void()> OnMessage;
    void ShowMessage(const QString& text) override {
        ScriptedSignonUserInterface::ShowMessage(text);
        if (OnMessage) {
            OnMessage();
        }
    }
};

TEST_F(Trpcl, NoSecondSignOnStartsInsideAConnect) {
    ReenteringUserInterface reentering;
    // Installed after the interface object is declared, so it is taken out again before that
    // object is destroyed.
    ScopedSignonUserInterface reenteringInstalled{reentering};
    Conversation server(SilentSignOn());
    Use(server);
    Conversation other(SilentSignOn());
    TRPCLinkor second;
    second.SetServer(QStringLiteral("127.0.0.1"));
    second.SetListenerPort(other.Port());
    second.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
    second.SetShowErrorMsgs(TShowErrorMsgs::semQuiet);
    // Runs from inside the first component's connect, at the moment its message is shown. Debug
    // mode is switched on below just to make the sign-on show one.
    reentering.OnMessage = [&] { second.SetConnected(true); };

    component.SetDebugMode(true);
    component.SetConnected(true);
    EXPECT_TRUE(component.Connected());
    EXPECT_FALSE(second.Connected());
    EXPECT_TRUE(second.RPCLError().contains(QStringLiteral("WSAEALREADY")))
        << second.RPCLError().toStdString();
    // The second connect was turned away before anything was sent, so its server has seen no
    // request at all. The refusal touches only the second component; the first completes its
    // sign-on.
    EXPECT_TRUE(other.Requests().isEmpty());

    // Once the first connect is done, the second one may connect.
    reentering.OnMessage = nullptr;
    second.SetConnected(true);
    EXPECT_TRUE(second.Connected());
}

}  // namespace
