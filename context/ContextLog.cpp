#include "linkor/context/ContextLog.h"

Q_LOGGING_CATEGORY(lcContext, "linkor.context", QtWarningMsg)
