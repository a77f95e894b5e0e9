// What the component's tests against scripted servers share: a component
// that signs on silently with a code pair, and the server's side of it.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "linkor/client/Trpcl.h"
#include "tests/signon/Conversation.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/ScriptedSignonUserInterface.h"

// The application's own procedure in these tests.
inline const QString AppProc = QStringLiteral("APP PROC");

// The handshake and a silent sign-on, scripted on the server's current
// connection.
inline ScriptedServer& ScriptSilentSignOn(ScriptedServer& server) {
    return ScriptHandshakeAndAnswers(server, SilentSignOn());
}

// A reply whose data is `line`.
inline QByteArray Answer(const QString& line) {
    return ScriptedServer::EncodeReply({}, {}, line.toLatin1());
}

// A component for 127.0.0.1 with a code pair, in a fresh registry, with the
// scripted sign-on user interface installed.
class CodePairComponent : public testing::Test {
  protected:
    void SetUp() override {
        component.SetServer(QStringLiteral("127.0.0.1"));
        component.SetAccessVerifyCodes(QStringLiteral("acc;ver"));
    }
    void Use(const Conversation& conversation) { component.SetListenerPort(conversation.Port()); }
    // The application's procedure, with `value` as its one literal.
    void SetAppCall(const QString& value) {
        component.SetRemoteProcedure(AppProc);
        component.Param()[0]->SetPType(TParamType::literal);
        component.Param()[0]->SetValue(value);
    }

    RegistrySandbox registry;
    ScriptedSignonUserInterface ui;
    ScopedSignonUserInterface installed{ui};
    TRPCLinkor component;
};
