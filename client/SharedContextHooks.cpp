/*
 * Holds the process-wide pair of callbacks that link the sign-on and connect to the shared
 * context. Both can be invoked without a check, because do-nothing defaults fill whatever was not
 * installed.
 */
#include "client/SharedContextHooks.h"

namespace {

SharedContextHooks NoSharedContext() {
    SharedContextHooks hooks;
    hooks.GetCCOWtoken = [](TRPCLinkor&) { return QString(); };
    hooks.HandOver = [](TRPCLinkor&) {};
    return hooks;
}

SharedContextHooks& Installed() {
    static SharedContextHooks hooks = NoSharedContext();
    return hooks;
}

}  // namespace

void InstallSharedContextHooks(SharedContextHooks hooks) {
    const SharedContextHooks fallback = NoSharedContext();
    if (!hooks.GetCCOWtoken) {
        hooks.GetCCOWtoken = fallback.GetCCOWtoken;
    }
    if (!hooks.HandOver) {
        hooks.HandOver = fallback.HandOver;
    }
    // The whole set is replaced, so an omitted callback reverts to the default, not to its
    // predecessor.
    Installed() = std::move(hooks);
}

const SharedContextHooks& CurrentSharedContextHooks() {
    return Installed();
}

QString& SharedContextToken() {
    static QString token;
    return token;
}
