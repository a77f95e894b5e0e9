#pragma once

#include <QLoggingCategory>

// The SSH tunnel's diagnostics, off until a program turns them on
// ("linkor.tunnel.info=true"): the client's command line (the password never
// is on it: it goes through a pipe) and, when it ends, its exit code and what
// it printed.
Q_DECLARE_LOGGING_CATEGORY(lcTunnel)
