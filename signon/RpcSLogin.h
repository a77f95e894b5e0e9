#pragma once

#include "linkor/base/Export.h"

#include <QString>

class SignonWindowLogic;
class TRPCLinkor;

// The sign-on that runs on a freshly opened connection. Four roads in this
// order: a code pair from AccessVerifyCodes, an application handle from the
// shared context, a federated token, the sign-on window. Raises 20004 (the
// connection closed) when none signed the user on.
LINKOR_EXPORT void RunSignOn(TRPCLinkor& component);

// Which road signed the user on in the last RunSignOn (None: it failed).
enum class SignOnRoad { None, CodePair, ApplicationHandle, FederatedToken, SignonWindow };
LINKOR_EXPORT SignOnRoad LastSignOnRoad();

LINKOR_EXPORT bool SignOnWithoutWindow(TRPCLinkor& component);
LINKOR_EXPORT bool ValidateCodePair(TRPCLinkor& component);
LINKOR_EXPORT bool ValidateApplicationHandle(TRPCLinkor& component);
LINKOR_EXPORT bool ValidateTwoFactorToken(TRPCLinkor& component);
LINKOR_EXPORT void ReadUserInformation(TRPCLinkor& component);
// The window-form set-up call; fills the window's labels. True: show it.
LINKOR_EXPORT bool PrepareSignOnWindow(SignonWindowLogic& window);
// The signed-on local user's security identifier as text, or empty.
LINKOR_EXPORT QString GetAccountIdentifier();
LINKOR_EXPORT bool ReadDivisionList(TRPCLinkor& component);
LINKOR_EXPORT bool ApplyDivision(const QString& division, TRPCLinkor& component);
LINKOR_EXPORT void BindFederatedIdentity(TRPCLinkor& component);

// The machine setting that holds the identity-binding secret: enciphered
// under the first name, or in clear under the second, which is sent as it
// stands and wins when both are there.
inline const QString BindingSecretKey = QStringLiteral("Software\\Mervo\\Linkor");
inline const QString BindingSecretValue = QStringLiteral("IdentityBindingSecret");
inline const QString ClearBindingSecretValue = QStringLiteral("IdentityBindingSecretClear");

// The texts the sign-on leaves in LogIn.ErrorText.
namespace SignonFailure {
inline const QString ExpiredVerifyCode = QStringLiteral("Expired Verify Code");
inline const QString InvalidCodes = QStringLiteral("Invalid Access/Verify Codes");
inline const QString InvalidTwoFactor = QStringLiteral("Invalid 2-Factor Authentication");
inline const QString NoDivisionSelected = QStringLiteral("No Division Selected");
inline const QString InvalidDivision = QStringLiteral("Invalid Division");
inline const QString FailedToSelectDivision = QStringLiteral("Failed to select Division");
inline const QString UserCancelled = QStringLiteral("User Cancelled Login Process");
}  // namespace SignonFailure
