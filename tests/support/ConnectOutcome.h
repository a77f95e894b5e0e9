// How a test connects a component and learns what came of it.
#pragma once

#include <QString>
#include <optional>

#include "linkor/client/Trpcl.h"
#include "linkor/wire/ELinkorError.h"

// Connects by the blocking road; the error raised, or nothing when the
// component connected.
inline std::optional<ELinkorError> ConnectError(TRPCLinkor& component) {
    try {
        component.SetConnected(true);
    } catch (const ELinkorError& error) {
        return error;
    }
    return std::nullopt;
}
