#pragma once

#include "linkor/base/Export.h"

#include <chrono>
#include <functional>

// Waits on the calling thread until `done` holds or `limit` passes, looking
// every `poll`, and runs the thread's events meanwhile, so that the program's
// timers fire and its windows paint; without an application object it only
// sleeps between looks. True when `done` held.
LINKOR_EXPORT bool WaitKeepingEvents(
    const std::function<bool()>& done, std::chrono::milliseconds limit,
    std::chrono::milliseconds poll = std::chrono::milliseconds(25));
