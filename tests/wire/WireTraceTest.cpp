// The wire trace: off by default, and every procedure that carries a secret
// shown by lengths only, walked through the one redaction table.
#include <gtest/gtest.h>

#include <QSet>

#include "linkor/base/Params.h"
#include "linkor/wire/ServerProcedures.h"
#include "linkor/wire/WireTrace.h"
#include "linkor/wire/Wsockc.h"
#include "tests/support/CapturedTrace.h"
#include "tests/support/ScriptedServer.h"

using namespace ServerProcedure;

namespace {

// The marker is 13 ASCII characters, and the byte counts expected below follow from it: 13 for one
// value, 26 for a global's two values, and 28 for a reply of marker, CR LF, marker.
const QString Secret = QStringLiteral("s3cret-Marker");

// Parameters of every kind, each holding the marker.
void FillWithSecrets(TParams& params) {
    params[0]->SetPType(TParamType::literal);
    params[0]->SetValue(Secret);
    params[1]->SetPType(TParamType::reference);
    params[1]->SetValue(Secret);
    params[2]->SetPType(TParamType::global);
    // Two entries with the same value: the redacted size expected for this parameter is 26 bytes,
    // so the subscripts "0" and "1" are not counted in it.
    params[2]->Mult()->SetFMultiple(QStringLiteral("0"), Secret);
    params[2]->Mult()->SetFMultiple(QStringLiteral("1"), Secret);
}

TEST(WireTrace, TheTableNamesEveryProcedureThatCarriesASecret) {
    QSet<QString> named;
    for (const WireTrace::Redaction& entry : WireTrace::RedactionTable()) {
        // An entry that redacts neither side would name a procedure and still show its secrets.
        EXPECT_TRUE(entry.parameters || entry.reply) << entry.procedure.toStdString();
        named.insert(entry.procedure);
    }
    const QSet<QString> secretCarriers = {AvCode,       ChangeVerifyCode, SignonSetup,
                                          EssoValidate, IamBindUser,      GetToken,
                                          GetCcowToken, CcowVaultParam,   SetVisitor};
    // Compared as whole sets, so the test fails for a carrier missing from the table as well as
    // for a procedure added there but not here. A procedure listed twice would pass, as the set
    // keeps one.
    EXPECT_EQ(named, secretCarriers);
}

TEST(WireTrace, RedactedProceduresShowLengthsOnly) {
    for (const WireTrace::Redaction& entry : WireTrace::RedactionTable()) {
        SCOPED_TRACE(entry.procedure.toStdString());
        TParams params;
        FillWithSecrets(params);
        const QString request = WireTrace::Request(entry.procedure, QStringLiteral("0"), &params);
        const QString reply =
            WireTrace::Reply(entry.procedure, {}, {}, Secret + QStringLiteral("\r\n") + Secret,
                             std::chrono::milliseconds(3));
        EXPECT_TRUE(request.contains(entry.procedure));
        // Equality rather than a plain check, so each flag is tested both ways: a side marked for
        // redaction must hide the marker, and a side not marked must still show it.
        EXPECT_EQ(!request.contains(Secret), entry.parameters) << request.toStdString();
        EXPECT_EQ(!reply.contains(Secret), entry.reply) << reply.toStdString();
        if (entry.parameters) {
            EXPECT_TRUE(
                request.contains(QStringLiteral("[0] literal 13 bytes <redacted 13 bytes>")))
                << request.toStdString();
            EXPECT_TRUE(
                request.contains(QStringLiteral("[2] global 2 entries <redacted 26 bytes>")))
                << request.toStdString();
        }
        if (entry.reply) {
            EXPECT_TRUE(reply.contains(QStringLiteral("28 bytes <redacted 28 bytes>")))
                << reply.toStdString();
        }
    }
}

TEST(WireTrace, OtherProceduresAreShownWholeWithControlCharactersEscaped) {
    TParams params;
    FillWithSecrets(params);
    params[3]->SetPType(TParamType::literal);
    // 17 bytes before escaping: "tab" 3, the tab character 1, "here" 4, the space 1 and the quoted
    // word with its quotes 8. The trace states this raw size although the escaped text it prints
    // is longer.
    params[3]->SetValue(QStringLiteral("tab\there \"quoted\""));
    const QString request = WireTrace::Request(ExampleEchoString, QStringLiteral("0"), &params);
    EXPECT_TRUE(
        request.contains(QStringLiteral("\"ZQR EXAMPLE ECHO STRING\" version \"0\", 4 "
                                        "parameters")))
        << request.toStdString();
    EXPECT_TRUE(request.contains(QStringLiteral("[1] reference 13 bytes \"s3cret-Marker\"")));
    EXPECT_TRUE(request.contains(QStringLiteral("[2] global 2 entries \"0\"=\"s3cret-Marker\"")));
    EXPECT_TRUE(
        request.contains(QStringLiteral("[3] literal 17 bytes \"tab\\x09here \\\"quoted\\\"\"")))
        << request.toStdString();

    // The reply is 12 bytes: "one" 3, CR LF 2, "two" 3, the escape character 1 and "[2J" 3. The CR
    // LF splits the reply into numbered lines, while the escape character is printed as \x1b, so
    // that it cannot act on a terminal showing the log.
    const QString reply =
        WireTrace::Reply(ExampleEchoString, QStringLiteral("sec"), QString(),
                         QStringLiteral("one\r\ntwo\x1b[2J"), std::chrono::milliseconds(7));
    EXPECT_TRUE(
        reply.contains(QStringLiteral("in 7 ms, security \"sec\", application \"\", 12 "
                                      "bytes")))
        << reply.toStdString();
    EXPECT_TRUE(reply.contains(QStringLiteral("line 0: \"one\"")));
    EXPECT_TRUE(reply.contains(QStringLiteral("line 1: \"two\\x1b[2J\"")));
}

TEST(WireTrace, IsOffByDefaultAndFollowsTheLoggingRules) {
    // Has to come before the filter rules are set below, which would turn the category on.
    EXPECT_FALSE(lcWire().isDebugEnabled());
    ScriptedServer server;
    // Two exchanges follow the handshake: the echo call, answered "ok", and the #BYE# sent on
    // disconnecting, answered with nothing.
    server.AcceptHandshake().ExpectRequest().Reply({}, {}, "ok").ExpectRequest().Reply({}, {}, {});
    server.Start();
    TZQRWinsock session;
    CapturedTrace trace;
    const int handle =
        session.NetworkConnect(false, QStringLiteral("127.0.0.1"), server.Port(), 30);
    // Switched on only after the connect, so the handshake leaves no lines and the count below
    // covers just the call and the disconnect.
    QLoggingCategory::setFilterRules(QStringLiteral("linkor.wire.debug=true"));
    TParams params;
    QString sec;
    QString app;
    EXPECT_EQ(session.tCall(handle, ExampleEchoString, QStringLiteral("0"), &params, sec, app, 10),
              u"ok");
    session.NetworkDisconnect(handle);
    trace.SwitchOff();

    // Four lines are a request and a reply for each of the two exchanges. This is an ASSERT
    // because the at() calls below need those lines to exist.
    ASSERT_EQ(trace.Lines().size(), 4) << trace.Lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(trace.Lines().at(0).contains(QStringLiteral("-> \"ZQR EXAMPLE ECHO STRING\"")));
    EXPECT_TRUE(trace.Lines().at(1).contains(QStringLiteral("<- \"ZQR EXAMPLE ECHO STRING\" in ")));
    EXPECT_TRUE(trace.Lines().at(2).contains(QStringLiteral("-> \"#BYE#\"")));
}

}  // namespace
