// The component as a QML program has it: created by a QML engine without a
// window, reached through its properties, signals and invokable methods alone,
// against a demo server.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <memory>

#include "DemoServerProcess.h"
#include "linkor/client/Trpcl.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/support/ScriptedSignonUserInterface.h"

namespace {

// A property bound to Connected, the changes seen by the notify handler, a
// failure taken from the signal, an enumeration set by its key, and the
// sign-on, context and call by name.
const QByteArray Program = R"(
import Linkor 1.0

RPCLinkor {
    id: linkor
    property bool up: linkor.Connected
    property int connectedChanges: 0
    property var changesSeen: []
    property string lastFailure: ""
    onFailed: function(text) { lastFailure = text }
    onConnectedChanged: {
        connectedChanges += 1
        changesSeen = changesSeen.concat([linkor.Connected])
    }

    function signOnAndAskWho(server, port) {
        linkor.ShowErrorMsgs = "semQuiet"
        linkor.Server = server
        linkor.ListenerPort = port
        linkor.Connected = true
        if (!linkor.Connected)
            return "not connected: " + lastFailure
        if (!linkor.CreateContext("ZQR LINKOR EXAMPLE"))
            return "no context: " + lastFailure
        linkor.RemoteProcedure = "KMV GET USER INFO"
        return linkor.strCall()
    }

    function signOff() {
        linkor.Connected = false
    }
}
)";

class ComponentFromQml : public testing::Test {
  protected:
    static void SetUpTestSuite() { qmlRegisterType<TRPCLinkor>("Linkor", 1, 0, "RPCLinkor"); }

    RegistrySandbox registry;
    ScriptedSignonUserInterface ui;
    ScopedSignonUserInterface installed{ui};
    DemoServerProcess server;
    QQmlEngine engine;
};

TEST_F(ComponentFromQml, BindsToConnectedAndCallsByName) {
    ASSERT_TRUE(server.Start()) << qPrintable(server.Error());
    ui.WindowScript.push_back(
        ScriptedSignonUserInterface::Ok(QStringLiteral("DEMO1"), QStringLiteral("DEMOVER1!")));
    QQmlComponent program(&engine);
    program.setData(Program, QUrl(QStringLiteral("qrc:/linkor-test.qml")));
    const std::unique_ptr<QObject> root(program.create());
    ASSERT_TRUE(root) << qPrintable(program.errorString());
    auto* linkor = qobject_cast<TRPCLinkor*>(root.get());
    ASSERT_NE(linkor, nullptr);
    EXPECT_FALSE(root->property("up").toBool());

    QVariant answer;
    ASSERT_TRUE(
        QMetaObject::invokeMethod(root.get(), "signOnAndAskWho", Q_RETURN_ARG(QVariant, answer),
                                  Q_ARG(QVariant, server.Host()), Q_ARG(QVariant, server.Port())));
    const QStringList who = answer.toString().split(QStringLiteral("\r\n"));
    EXPECT_EQ(who.value(0), QStringLiteral("101")) << qPrintable(answer.toString());
    EXPECT_EQ(who.value(1), QStringLiteral("LINKOR,DEMO")) << qPrintable(answer.toString());
    EXPECT_TRUE(root->property("lastFailure").toString().isEmpty());
    EXPECT_EQ(linkor->ShowErrorMsgs(), TShowErrorMsgs::semQuiet);
    EXPECT_EQ(ui.SignonWindowsShown, 1);
    EXPECT_TRUE(root->property("up").toBool());

    ASSERT_TRUE(QMetaObject::invokeMethod(root.get(), "signOff"));
    EXPECT_FALSE(linkor->Connected());
    EXPECT_FALSE(root->property("up").toBool());
    EXPECT_EQ(root->property("connectedChanges").toInt(), 2);
    EXPECT_EQ(root->property("changesSeen").toList(), (QVariantList{true, false}));
}

}  // namespace
