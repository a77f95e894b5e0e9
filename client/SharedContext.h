#pragma once

#include "linkor/base/Export.h"

#include <QString>

// The shared user context as the component sees it: the items it reads and
// publishes, the label and filter it joins with, and the process-wide values
// that every component of the program shares (only touched on the
// user-interface thread).
namespace CCOWItem {
inline const QString LogonId = QStringLiteral("user.id.logon.mervologon");
inline const QString Token = QStringLiteral("user.id.logon.mervotoken");
inline const QString LogonName = QStringLiteral("user.id.logon.mervoname");
inline const QString Zeid = QStringLiteral("user.id.logon.zeid");
inline const QString CoName = QStringLiteral("user.co.name");
}  // namespace CCOWItem

inline const QString ContextorApplicationLabel = QStringLiteral("LinkorLoginModule#");
inline const QString ContextorNotificationFilter = QStringLiteral("*");
inline const QString ContextorRunProblem = QStringLiteral("Problem with Contextor.Run");

class TRPCLinkor;

// Whether the component's present connection was signed on with the token of
// the user in the shared context.
LINKOR_EXPORT bool SignedOnFromSharedContext(const TRPCLinkor& component);

// The shared-context token: read from the context by the sign-on or issued by
// the server at the hand-over. While it is set, connects hand nothing over.
LINKOR_EXPORT QString& SharedContextToken();
// The logon identity the server returned with the token.
LINKOR_EXPORT QString& SharedContextLogon();
// The two parts of the context manager's passcode, as the server sent them.
LINKOR_EXPORT QString& ContextorPasscodePart(int index);
