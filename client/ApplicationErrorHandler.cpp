/*
 * Keeps one error handler for the whole process and passes failures to it, or to the warning log
 * while none is installed.
 */
#include "linkor/client/ApplicationErrorHandler.h"

#include <QtGlobal>
#include <utility>

#include "linkor/base/Exception.h"

namespace {

ApplicationErrorHandler& Installed() {
    static ApplicationErrorHandler handler;
    return handler;
}

}  // namespace

ApplicationErrorHandler InstallApplicationErrorHandler(ApplicationErrorHandler handler) {
    return std::exchange(Installed(), std::move(handler));
}

void HandleApplicationError(const std::exception& error) {
    if (Installed()) {
        Installed()(error);
        return;
    }
    const auto* own = dynamic_cast<const Exception*>(&error);
    // The message is passed as an argument, not as the format, so percent signs in it are printed
    // as they are.
    qWarning("%s", qUtf8Printable(own != nullptr ? own->Message()
                                                 : QString::fromLocal8Bit(error.what())));
}
