#pragma once

#include <QString>
#include <functional>

class TRPCLinkor;

// Where the shared user context plugs into the sign-on and the connect. The
// context code installs these; without it no token is read and nothing is
// handed over, so a component's Contextor has no effect.
struct SharedContextHooks {
    // The sign-on token published in the shared context, or empty.
    std::function<QString(TRPCLinkor& component)> GetCCOWtoken;
    // Hands the signed-on user over to the shared context after a connect.
    std::function<void(TRPCLinkor& component)> HandOver;
};

void InstallSharedContextHooks(SharedContextHooks hooks);
const SharedContextHooks& CurrentSharedContextHooks();

// The process-wide shared-context token.
QString& SharedContextToken();
