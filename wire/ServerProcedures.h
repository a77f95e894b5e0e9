#pragma once

#include <QString>

// Every server procedure the client calls, named once. Client and demo server
// both use these names.
namespace ServerProcedure {
inline const QString CreateContext = QStringLiteral("ZQR CREATE CONTEXT");
inline const QString GetLinkorInfo = QStringLiteral("ZQR GET LINKOR INFO");
inline const QString ImHere = QStringLiteral("ZQR IM HERE");
inline const QString SignonSetup = QStringLiteral("KMV SIGNON SETUP");
inline const QString IntroMsg = QStringLiteral("KMV INTRO MSG");
inline const QString AvCode = QStringLiteral("KMV AV CODE");
inline const QString EssoValidate = QStringLiteral("KMV ESSO VALIDATE");
inline const QString GetUserInfo = QStringLiteral("KMV GET USER INFO");
inline const QString DivisionGet = QStringLiteral("KMV DIVISION GET");
inline const QString DivisionSet = QStringLiteral("KMV DIVISION SET");
inline const QString ChangeVerifyCode = QStringLiteral("KMV CVC");
inline const QString AvHelp = QStringLiteral("KMV AV HELP");
inline const QString IamBindUser = QStringLiteral("KMV IAM BIND USER");
inline const QString GetToken = QStringLiteral("KMV GET TOKEN");
inline const QString GetCcowToken = QStringLiteral("KMV GET CCOW TOKEN");
inline const QString CcowVaultParam = QStringLiteral("KMV CCOW VAULT PARAM");
inline const QString SetVisitor = QStringLiteral("KMV SET VISITOR");
inline const QString ExampleEchoString = QStringLiteral("ZQR EXAMPLE ECHO STRING");

// The version text of the keep-alive call.
inline const QString KeepAliveVersion = QStringLiteral("1.106");
}  // namespace ServerProcedure

// The session's own commands.
namespace SessionCommand {
inline const QString Connect = QStringLiteral("TCPConnect");
inline const QString Bye = QStringLiteral("#BYE#");
}  // namespace SessionCommand

// The prefix of a visitor security phrase in the sign-on set-up call.
inline const QString VisitorPhrasePrefix = QStringLiteral("-35^");

// The application context of the example procedures.
inline const QString ExampleContext = QStringLiteral("ZQR LINKOR EXAMPLE");
