#pragma once

#include <QString>

class ServerCore;

// Reads the key shared with the trusted token service from `path` (its
// trimmed content, at least 32 bytes) and makes `core` accept the tokens it
// signs. False with the reason in `error`.
bool UseTokenServiceKey(ServerCore& core, const QString& path, QString& error);
