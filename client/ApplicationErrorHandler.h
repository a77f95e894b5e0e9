#pragma once

#include "linkor/base/Export.h"

#include <exception>
#include <functional>

// Where a failure goes that no caller can receive, such as a failing
// keep-alive pulse without an OnPulseError handler: the application's error
// handler. A windowed application installs one that shows an error box; the
// default writes the message to the warning log.
using ApplicationErrorHandler = std::function<void(const std::exception& error)>;

// Installs the handler (empty puts the default back); returns the one before.
LINKOR_EXPORT ApplicationErrorHandler
InstallApplicationErrorHandler(ApplicationErrorHandler handler);
LINKOR_EXPORT void HandleApplicationError(const std::exception& error);
