/*
 * Builds the manager's limits from the defaults, the environment and the process's descriptor
 * limit. Each step can only lower a bound, and a value that cannot be used leaves the default in
 * place with a warning.
 */
#include "linkor/context/manager/ManagerLimits.h"

#include <algorithm>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {

// Descriptors the process needs besides its connections: the standard
// streams, the listening socket, the event loops' wake-ups, the lock and the
// settings it opens for a moment.
constexpr int ReservedDescriptors = 32;

void Shorten(int& limit, const char* variable, QString* warnings) {
    if (!qEnvironmentVariableIsSet(variable)) {
        return;
    }
    bool ok = false;
    const int value = qEnvironmentVariable(variable).toInt(&ok);
    // The current limit is the upper bound: with 30000, a value of 500 is taken, while 0, 40000 or
    // "5s" is not.
    if (!ok || value < 1 || value > limit) {
        warnings->append(QStringLiteral("%1 must be a number of milliseconds from 1 to %2; it is "
                                        "not used.\n")
                             .arg(QLatin1String(variable))
                             .arg(limit));
        return;
    }
    limit = value;
}

int DescriptorLimit() {
#ifndef _WIN32
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return -1;
    }
    // A process may raise its soft limit up to the hard one without privileges; if that fails, the
    // old limit counts.
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    // Without a bound the answer is -1, as on failure, and maxConnections stays as it is.
    if (limit.rlim_cur == RLIM_INFINITY) {
        return -1;
    }
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
#else
    return -1;
#endif
}

}  // namespace

ManagerLimits ManagerLimits::FromEnvironment(QString* warnings) {
    ManagerLimits limits;
    Shorten(limits.changeLimitMs, ChangeLimitVariable, warnings);
    Shorten(limits.joinLimitMs, JoinLimitVariable, warnings);
    const int descriptors = DescriptorLimit();
    if (descriptors >= 0) {
        // A limit of 256 leaves 224 connections; one of 20 would give -12, so at least 1 is kept.
        const int room = std::max(1, descriptors - ReservedDescriptors);
        if (room < limits.maxConnections) {
            warnings->append(QStringLiteral("The descriptor limit of %1 leaves room for %2 "
                                            "connections instead of %3; raise it (ulimit -n) "
                                            "for more programs at once.\n")
                                 .arg(descriptors)
                                 .arg(room)
                                 .arg(limits.maxConnections));
            limits.maxConnections = room;
        }
    }
    return limits;
}
