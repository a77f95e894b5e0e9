#pragma once

#include <QString>

class SignonWindowLogic;
class TRPCLinkor;

// The sign-on that runs on a freshly opened connection. Four roads in this
// order: a code pair from AccessVerifyCodes, an application handle from the
// shared context, a federated token, the sign-on window. Raises 20004 (the
// connection closed) when none signed the user on.
void RunSignOn(TRPCLinkor& component);

// Which road signed the user on in the last RunSignOn (None: it failed).
enum class SignOnRoad { None, CodePair, ApplicationHandle, FederatedToken, SignonWindow };
SignOnRoad LastSignOnRoad();

bool SignOnWithoutWindow(TRPCLinkor& component);
bool ValidateCodePair(TRPCLinkor& component);
bool ValidateApplicationHandle(TRPCLinkor& component);
bool ValidateTwoFactorToken(TRPCLinkor& component);
void ReadUserInformation(TRPCLinkor& component);
// The window-form set-up call; fills the window's labels. True: show it.
bool PrepareSignOnWindow(SignonWindowLogic& window);
// The signed-on local user's security identifier as text, or empty.
QString GetAccountIdentifier();
bool ReadDivisionList(TRPCLinkor& component);
bool ApplyDivision(const QString& division, TRPCLinkor& component);
void BindFederatedIdentity(TRPCLinkor& component);

// The machine setting that holds the identity-binding secret, enciphered.
inline const QString BindingSecretKey = QStringLiteral("Software\\Mervo\\Linkor");
inline const QString BindingSecretValue = QStringLiteral("IdentityBindingSecret");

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
