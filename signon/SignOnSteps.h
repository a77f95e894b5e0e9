#pragma once

#include <QString>

class CallRunner;
class TRPCLinkor;
template <typename T>
class CallSteps;

// The sign-on and the reading of the user's details as steps whose calls
// the runner makes: RunSignOn and ReadUserInformation run them with calls
// that block, a connect through the event loop with calls that do not. The
// calls of the roads that open a window block either way.
CallSteps<void> RunSignOnSteps(TRPCLinkor& component, CallRunner& runner);
CallSteps<void> ReadUserInformationSteps(TRPCLinkor& component, CallRunner& runner);
// ApplyDivision's and ChooseDivision's steps; the division window blocks.
CallSteps<bool> ApplyDivisionSteps(QString division, TRPCLinkor& component, CallRunner& runner);
CallSteps<bool> ChooseDivisionSteps(TRPCLinkor& component, CallRunner& runner);
