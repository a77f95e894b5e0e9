/*
 * Splits an address text at its last colon into host and port, and yields nothing when either part
 * is not acceptable.
 */
#include "linkor/server/HostPort.h"

namespace {
constexpr int MaxPort = 65535;
}

std::optional<HostPort> ParseHostPort(const QString& text, bool allowZero) {
    // The last colon is the one before the port: "[::1]:9200" splits into "[::1]" and "9200".
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) {
        return std::nullopt;
    }
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        host = host.mid(1, host.size() - 2);
    } else if (host.contains(QLatin1Char(':'))) {
        return std::nullopt;  // an IPv6 address needs its brackets
    }
    bool ok = false;
    const int port = text.mid(colon + 1).toInt(&ok);
    if (!ok || host.isEmpty() || port > MaxPort || port < (allowZero ? 0 : 1)) {
        return std::nullopt;
    }
    return HostPort{host, port};
}
