#pragma once

#include "linkor/client/Trpcl.h"

// A call time limit below the component's 30 s minimum, so that tests of a
// stalled server end in seconds.
struct ShortTimeLimit {
    static void Set(TRPCLinkor& component, int seconds) { component.FRPCTimeLimit = seconds; }
};
