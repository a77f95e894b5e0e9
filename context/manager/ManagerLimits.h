#pragma once

#include <QString>

#include "linkor/context/ContextManagerCore.h"

// The bounds the manager holds its connections to. The two time limits may
// be shortened (never lengthened) through the environment, so that a test
// need not wait out the real ones.
struct ManagerLimits {
    // A participant that starts a change and does not end it, e.g. because it
    // was stopped, loses the change after this long and others may change.
    int changeLimitMs = 30000;
    // A connection that has not joined by then is closed.
    int joinLimitMs = 10000;
    // Connections that have sent nothing yet; a new one beyond them closes
    // the one that has waited longest.
    int maxJoining = 16;
    // Joins whose passcode waits to be checked; more are refused.
    int maxChecking = 16;
    // All connections together, kept below the process's descriptor limit so
    // that the listening socket is never lost to it.
    int maxConnections = ContextLimits::MaxParticipants + maxJoining + maxChecking;

    // The defaults with LINKOR_CONTEXT_CHANGE_LIMIT_MS and
    // LINKOR_CONTEXT_JOIN_LIMIT_MS applied, and maxConnections fitted to the
    // descriptor limit (raised to its hard bound first). What cannot be used
    // is named in the warnings.
    static ManagerLimits FromEnvironment(QString* warnings);
};

inline constexpr char ChangeLimitVariable[] = "LINKOR_CONTEXT_CHANGE_LIMIT_MS";
inline constexpr char JoinLimitVariable[] = "LINKOR_CONTEXT_JOIN_LIMIT_MS";
