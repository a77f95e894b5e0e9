#pragma once

#include "linkor/base/Export.h"

#include <QString>
#include <QStringList>

class TRPCLinkor;

// The hand-off to a started program: the server, the port, a fresh token the
// program signs on with as an application handle, and the user's division,
// as the arguments "s=SERVER", "p=PORT", "h=TOKEN", "d=DIVISION".
LINKOR_EXPORT QStringList HandoffArguments(TRPCLinkor& component);

// Asks the component's server for a token for a started program ("KMV GET
// TOKEN"): line 0 of Results, empty when there is none.
LINKOR_EXPORT QString FetchHandoffToken(TRPCLinkor& component);

// Starts the program that the command line names (its words split as a shell
// splits them), with the hand-off arguments after the others when a
// component is given. The program runs on its own and outlives this one.
// Returns false, with the reason in error, when it could not be started.
LINKOR_EXPORT bool StartChildProgram(const QString& commandLine, TRPCLinkor* component,
                                     QString& error);
