/*
 * Defines the token log category; by default only warnings and above show.
 */
#include "linkor/token/TokenLog.h"

Q_LOGGING_CATEGORY(lcToken, "linkor.token", QtWarningMsg)
