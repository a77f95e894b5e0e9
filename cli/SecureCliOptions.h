#pragma once

#include <QString>

// The environment variable that carries the plink password; read once and
// overwritten. Without it linkor asks at the terminal, without echo.
inline constexpr char SSHPasswordVariable[] = "LINKOR_SSH_PASSWORD";

// The component's option for the client that --ssh names: "plink" or "ssh2"
// (SSH2), in any letter case. Throws UsageError for any other.
QString SecureClientArgument(const QString& client);
