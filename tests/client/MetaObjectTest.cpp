// The component driven as a script or QML would: through its meta-object
// alone, property names and enumeration keys as text.
#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QSignalSpy>

#include "linkor/client/Trpcl.h"
#include "linkor/wire/ServerProcedures.h"
#include "tests/signon/Conversation.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/support/ScriptedSignonUserInterface.h"

using namespace ServerProcedure;

namespace {

class TrpclMetaObject : public testing::Test {
  protected:
    QMetaProperty Property(const char* name) const {
        const QMetaObject* meta = component.metaObject();
        return meta->property(meta->indexOfProperty(name));
    }

    RegistrySandbox registry;
    ScriptedSignonUserInterface ui;
    ScopedSignonUserInterface installed{ui};
    TRPCLinkor component;
};

TEST_F(TrpclMetaObject, EveryPropertyTellsOfItsChangeOnceAndNotWhenWrittenUnchanged) {
    struct Case {
        const char* name;
        QVariant value;
    };
    for (const Case& c :
         {Case{"ClearParameters", false}, Case{"ClearResults", false}, Case{"DebugMode", true},
          Case{"ListenerPort", 9411}, Case{"Results", QStringList{"a", "b"}},
          Case{"RemoteProcedure", QStringLiteral("APP PROC")},
          Case{"RpcVersion", QStringLiteral("1")}, Case{"Server", QStringLiteral("db.example")},
          Case{"KernelLogIn", false}, Case{"ShowErrorMsgs", QStringLiteral("semQuiet")},
          Case{"UseSecureConnection", QStringLiteral("securePlink")}, Case{"SSHHide", true}}) {
        SCOPED_TRACE(c.name);
        const QMetaProperty property = Property(c.name);
        ASSERT_TRUE(property.isValid());
        ASSERT_TRUE(property.hasNotifySignal());
        QSignalSpy spy(&component, property.notifySignal());
        ASSERT_TRUE(component.setProperty(c.name, c.value));
        EXPECT_EQ(spy.count(), 1);
        ASSERT_TRUE(component.setProperty(c.name, c.value));
        EXPECT_EQ(spy.count(), 1) << "the same value again changes nothing";
    }
    // Enumerations by key, read back as the enumeration.
    EXPECT_EQ(component.ShowErrorMsgs(), TShowErrorMsgs::semQuiet);
    EXPECT_EQ(component.UseSecureConnection(), TSecure::securePlink);
    EXPECT_TRUE(Property("ShowErrorMsgs").isEnumType());
    EXPECT_STREQ(Property("UseSecureConnection")
                     .enumerator()
                     .valueToKey(component.property("UseSecureConnection").toInt()),
                 "securePlink");
    EXPECT_FALSE(component.setProperty("ShowErrorMsgs", QStringLiteral("semLoud")));
    EXPECT_EQ(component.ShowErrorMsgs(), TShowErrorMsgs::semQuiet);
}

TEST_F(TrpclMetaObject, ByNameAloneItSignsOnCreatesTheContextAndCalls) {
    Conversation server({{SignonSetup, {"SRV", "VOL", "UCI", "", "", "0"}},
                         {IntroMsg, {"Welcome"}},
                         {AvCode, {"42", "0", "0", ""}},
                         {GetUserInfo, UserDetails()},
                         {GetLinkorInfo, {"0"}},
                         {DivisionGet, {"0"}},
                         {CreateContext, {"1"}},
                         {CreateContext, {"1"}},
                         {"APP PROC", {"one", "two"}},
                         {"APP PROC", {"three", "four"}},
                         {ImHere, {"1"}}});
    ui.WindowScript.push_back(ScriptedSignonUserInterface::Ok("good", "codes"));
    ASSERT_TRUE(component.setProperty("Server", QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(component.setProperty("ListenerPort", server.Port()));
    ASSERT_TRUE(component.setProperty("ShowErrorMsgs", QStringLiteral("semQuiet")));
    QSignalSpy connected(&component, Property("Connected").notifySignal());

    ASSERT_TRUE(component.setProperty("Connected", true));
    EXPECT_TRUE(component.property("Connected").toBool()) << qPrintable(component.RPCLError());
    ASSERT_EQ(connected.count(), 1);
    EXPECT_TRUE(connected.at(0).at(0).toBool());

    // The context and the calls by name, their results as values.
    bool created = false;
    ASSERT_TRUE(QMetaObject::invokeMethod(&component, "CreateContext", Q_RETURN_ARG(bool, created),
                                          Q_ARG(QString, QStringLiteral("ZQR LINKOR EXAMPLE"))));
    EXPECT_TRUE(created);
    ASSERT_TRUE(component.setProperty("RemoteProcedure", QStringLiteral("APP PROC")));
    QString text;
    ASSERT_TRUE(QMetaObject::invokeMethod(&component, "strCall", Q_RETURN_ARG(QString, text)));
    EXPECT_EQ(text, QStringLiteral("one\r\ntwo"));
    QStringList lines;
    ASSERT_TRUE(QMetaObject::invokeMethod(&component, "lstCall", Q_RETURN_ARG(QStringList, lines)));
    EXPECT_EQ(lines, (QStringList{"three", "four"}));
    ASSERT_TRUE(QMetaObject::invokeMethod(&component, "SendPulse"));
    EXPECT_TRUE(component.RPCLError().isEmpty()) << qPrintable(component.RPCLError());
}

}  // namespace
