// The component's Qt signals, fired alongside its events without changing
// them, and its stored settings as Qt properties.
#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QSignalSpy>

#include "linkor/client/Trpcl.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ServerProcedures.h"
#include "tests/client/CodePairComponent.h"

using namespace ServerProcedure;

namespace {

class TrpclSignals : public CodePairComponent {
  protected:
    // The spies connect while the fixture is built, ahead of any slot a test adds. Qt runs
    // directly connected slots in the order of connection, so a spy sees each signal before the
    // test's own slot.
    QSignalSpy finished{&component, &TRPCLinkor::callFinished};
    QSignalSpy failed{&component, &TRPCLinkor::failed};
    QSignalSpy pulse{&component, &TRPCLinkor::pulseError};
    QSignalSpy connected{&component, &TRPCLinkor::connectedChanged};
};

// Without the event, a listener alone still gets the whole result text, a
// slot connected later as much as the spy connected first.
TEST_F(TrpclSignals, AListenerWithoutTheEventGetsTheResultText) {
    // The exchanges are listed in the order of the calls: the sign-on, the Call and then the
    // lstCall.
    Conversation server(SilentSignOn() +
                        std::vector<Exchange>{{AppProc, {"one", "two"}}, {AppProc, {"three"}}});
    component.SetListenerPort(server.Port());
    component.SetConnected(true);
    // The calls of the sign-on fire callFinished too. Without this the count below would not be 1.
    finished.clear();
    QString slotSaw;
    QObject::connect(&component, &TRPCLinkor::callFinished, &component,
                     [&](const QString& result) { slotSaw = result; });
    SetAppCall(QStringLiteral("first"));
    component.Call();
    EXPECT_EQ(component.Results(), QStringList({"one", "two"}));
    ASSERT_EQ(finished.count(), 1);
    // The signal carries the lines of the reply as one text joined by CR LF, while Results holds
    // them apart.
    EXPECT_EQ(finished.at(0).at(0).toString(), QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(slotSaw, QStringLiteral("one\r\ntwo"));
    QStringList lines;
    // The result goes to the caller's list here, and the slot must still get its text.
    // RemoteProcedure is still set from the call before.
    component.lstCall(lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("three")});
    EXPECT_EQ(slotSaw, QStringLiteral("three"));
}

// Counts events and signals side by side over a good call, a refused call and a disconnect. The
// handler for failures is set, so the refused call returns an empty string instead of raising.
TEST_F(TrpclSignals, CallsFailuresAndConnectionChangesAreSignalledBesideTheEvents) {
    Conversation server(SilentSignOn() + std::vector<Exchange>{{AppProc, {"one", "two"}},
                                                               {AppProc, {""}, "Access denied."}});
    component.SetListenerPort(server.Port());
    int events = 0;
    int failures = 0;
    component.OnRPCCall = [&](TRPCLinkor&) { ++events; };
    component.OnRPCLFailure = [&](TRPCLinkor&) { ++failures; };
    // A slot sees the call as the event does: parameters not yet cleared.
    int paramsSeen = -1;
    QObject::connect(&component, &TRPCLinkor::callFinished, &component,
                     [&] { paramsSeen = component.Param().Count(); });

    SetAppCall(QStringLiteral("first"));
    // Nothing has connected yet: strCall does so itself, which accounts for the one
    // connectedChanged below.
    EXPECT_EQ(component.strCall(), QStringLiteral("one\r\ntwo"));
    // A value of -1 would mean that the slot never ran, and 0 that the parameters were cleared
    // before the signal.
    EXPECT_EQ(paramsSeen, 1);
    // An ASSERT, because at(0) on an empty spy would read out of range.
    ASSERT_EQ(connected.count(), 1);
    EXPECT_EQ(connected.at(0).at(0).toBool(), true);
    // Every call is signalled as the event fires for it, the sign-on's too.
    ASSERT_GT(finished.count(), 1);
    EXPECT_EQ(finished.count(), events);
    EXPECT_EQ(finished.last().at(0).toString(), QStringLiteral("one\r\ntwo"));

    const qsizetype before = finished.count();
    SetAppCall(QStringLiteral("second"));
    EXPECT_EQ(component.strCall(), QString());
    // A refused call still finishes: it adds exactly one callFinished, with an empty text, besides
    // its failed signal.
    ASSERT_EQ(finished.count(), before + 1);
    EXPECT_EQ(finished.last().at(0).toString(), QString());
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("Access denied."));
    EXPECT_EQ(finished.count(), events);
    EXPECT_EQ(failures, 1);

    component.SetConnected(false);
    ASSERT_EQ(connected.count(), 2);
    EXPECT_EQ(connected.at(1).at(0).toBool(), false);
    // Already disconnected, so nothing changes and no third signal may come.
    component.SetConnected(false);
    EXPECT_EQ(connected.count(), 2);
    EXPECT_TRUE(pulse.isEmpty());
}

// No failure handler is set here, so the connect raises, and the failed signal must have gone out
// by the time the exception arrives.
TEST_F(TrpclSignals, RaisedFailureIsSignalledFirstAndAFailedConnectChangesNothing) {
    int port = 0;
    {
        // Lives only long enough to give a port number. After the block its server is gone, and
        // the connect below has nobody to answer it.
        Conversation closed({});
        port = closed.Port();
    }
    component.SetListenerPort(port);
    EXPECT_THROW(component.SetConnected(true), ELinkorError);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), component.RPCLError());
    EXPECT_TRUE(connected.isEmpty());
    EXPECT_TRUE(finished.isEmpty());
}

// With a handler the failure ends in the handler; without one SendPulse raises. The pulseError
// signal must come either way, so the spy ends with two entries.
TEST_F(TrpclSignals, FailedPulseIsSignalledWithAndWithoutItsHandler) {
    Conversation server(SilentSignOn() +
                        std::vector<Exchange>{{ImHere, {""}, "Pulse refused."},
                                              {ImHere, {""}, "Pulse refused again."}});
    component.SetListenerPort(server.Port());
    // The sign-on has to be over first, so that the pulses meet the two refusals at the end of the
    // script.
    component.SetConnected(true);
    QString reported;
    component.OnPulseError = [&](TRPCLinkor&, const QString& text) { reported = text; };
    component.SendPulse();
    EXPECT_EQ(reported, QStringLiteral("Pulse refused."));
    component.OnPulseError = nullptr;
    EXPECT_THROW(component.SendPulse(), ELinkorError);
    ASSERT_EQ(pulse.count(), 2);
    EXPECT_EQ(pulse.at(0).at(0).toString(), QStringLiteral("Pulse refused."));
    EXPECT_EQ(pulse.at(1).at(0).toString(), QStringLiteral("Pulse refused again."));
}

// Writes each setting by its name through Qt's property system and reads it back the same way,
// then checks some of them through the ordinary getters.
TEST_F(TrpclSignals, StoredSettingsAreWritablePropertiesThatGoThroughTheWriters) {
    const struct {
        const char* name;
        QVariant value;
    } settings[] = {
        {"ClearParameters", false},
        {"ClearResults", false},
        {"DebugMode", true},
        {"ListenerPort", 9411},
        {"Results", QStringList{"a", "b"}},
        {"RemoteProcedure", QStringLiteral("ZQR EXAMPLE ECHO STRING")},
        {"RpcVersion", QStringLiteral("2")},
        {"Server", QStringLiteral("db.example")},
        {"KernelLogIn", false},
        {"ShowErrorMsgs", QVariant::fromValue(TShowErrorMsgs::semQuiet)},
        {"UseSecureConnection", QVariant::fromValue(TSecure::securePlink)},
        {"SSHHide", true},
    };
    for (const auto& s : settings) {
        SCOPED_TRACE(s.name);
        const int index = component.metaObject()->indexOfProperty(s.name);
        // A name that is not declared gives -1. The test stops there, since the index is used
        // next.
        ASSERT_GE(index, 0);
        EXPECT_TRUE(component.metaObject()->property(index).isWritable());
        // Returns true only for a declared property that takes the value. For an unknown name Qt
        // would add a dynamic property and return false.
        EXPECT_TRUE(component.setProperty(s.name, s.value));
        EXPECT_EQ(component.property(s.name), s.value);
    }
    EXPECT_FALSE(component.ClearParameters());
    EXPECT_EQ(component.ListenerPort(), 9411);
    EXPECT_EQ(component.Server(), QStringLiteral("db.example"));
    EXPECT_EQ(component.ShowErrorMsgs(), TShowErrorMsgs::semQuiet);
    EXPECT_EQ(component.Results(), (QStringList{"a", "b"}));

    // Connected notifies, and writing it connects as the writer does.
    const QMetaProperty connectedProperty =
        component.metaObject()->property(component.metaObject()->indexOfProperty("Connected"));
    EXPECT_TRUE(connectedProperty.hasNotifySignal());
    EXPECT_EQ(connectedProperty.notifySignal().name(), QByteArray("connectedChanged"));
    Conversation server(SilentSignOn());
    // The rows above left the log-in off, debug mode on, PLINK chosen and another server name.
    // These are put back so that the connect reaches the scripted server.
    component.SetKernelLogIn(true);
    component.SetDebugMode(false);
    component.SetUseSecureConnection(TSecure::secureNone);
    component.SetServer(QStringLiteral("127.0.0.1"));
    component.SetListenerPort(server.Port());
    EXPECT_TRUE(component.setProperty("Connected", true));
    EXPECT_TRUE(component.Connected());
    // Just one change in the whole test: none of the property writes before this one connected.
    EXPECT_EQ(connected.count(), 1);
}

}  // namespace
