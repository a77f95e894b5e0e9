/*
 * Holds one process-wide set of tunnel callbacks that starts as built-in defaults and can be
 * replaced by installing another. Installation fills each gap from those defaults, so callers can
 * invoke the members without testing them first.
 */
#include "client/TunnelHooks.h"

#include "util/Exception.h"

namespace {

TunnelHooks NoTunnel() {
    TunnelHooks hooks;
    hooks.ReadSecureOptions = [](TRPCLinkor&) {};
    hooks.OpenSSHTunnel = [](TRPCLinkor&, QString&, int&) {
        throw Exception(QStringLiteral(
            "This program cannot make SSH tunnels; connect without a secure connection."));
    };
    hooks.TunnelProgramRecorded = [] { return false; };
    hooks.TerminateTunnelProgram = [](int) {};
    return hooks;
}

// A function-local static is built on first use, so the defaults are there even for a call made
// during another file's static initialisation.
TunnelHooks& Installed() {
    static TunnelHooks hooks = NoTunnel();
    return hooks;
}

}  // namespace

void InstallTunnelHooks(TunnelHooks hooks) {
    // Calling an empty std::function throws std::bad_function_call, so a partly filled set is
    // completed before it is stored.
    const TunnelHooks fallback = NoTunnel();
    if (!hooks.ReadSecureOptions) {
        hooks.ReadSecureOptions = fallback.ReadSecureOptions;
    }
    if (!hooks.OpenSSHTunnel) {
        hooks.OpenSSHTunnel = fallback.OpenSSHTunnel;
    }
    if (!hooks.TunnelProgramRecorded) {
        hooks.TunnelProgramRecorded = fallback.TunnelProgramRecorded;
    }
    if (!hooks.TerminateTunnelProgram) {
        hooks.TerminateTunnelProgram = fallback.TerminateTunnelProgram;
    }
    Installed() = std::move(hooks);
}

const TunnelHooks& CurrentTunnelHooks() {
    return Installed();
}
