#include "linkor/client/TunnelLog.h"

Q_LOGGING_CATEGORY(lcTunnel, "linkor.tunnel", QtWarningMsg)
