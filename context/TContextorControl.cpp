/*
 * Holds one process-wide factory for controls, with LocalContextorControl used while none is
 * installed, and passes committed changes on to the handler.
 */
#include "linkor/context/TContextorControl.h"

#include "linkor/context/LocalContextorControl.h"

namespace {

ContextorFactory& Installed() {
    static ContextorFactory factory;
    return factory;
}

}  // namespace

void TContextorControl::ReportCommitted(const IContextItemCollection& items) {
    // A change that arrives while suspended is dropped, not kept for Resume.
    if (!FSuspended && OnCommitted) {
        OnCommitted(*this, items);
    }
}

ContextorFactory InstallContextorFactory(ContextorFactory factory) {
    return std::exchange(Installed(), std::move(factory));
}

std::unique_ptr<TContextorControl> CreateContextorControl() {
    if (Installed()) {
        return Installed()();
    }
    return std::make_unique<LocalContextorControl>();
}
