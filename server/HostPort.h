#pragma once

#include <QString>
#include <optional>

struct HostPort {
    QString host;
    int port = 0;
};

// "ADDR:PORT", with an IPv6 address in brackets ("[::1]:9200"). The port may
// be 0 where `allowZero` is set (a listener that picks a free port).
std::optional<HostPort> ParseHostPort(const QString& text, bool allowZero = false);
