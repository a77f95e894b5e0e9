/*
 * Points the registry directory variable at a temporary directory and later back, resetting the
 * caches after each switch so that they keep no values from the other registry.
 */
#include "tests/support/RegistrySandbox.h"

#include "linkor/util/MFunStr.h"
#include "linkor/util/ZQRHash.h"
#include "linkor/wire/AnsiCodePage.h"

namespace {

void ResetRegistryCaches() {
    ReloadCipherTable();
    AnsiCodePage::Reload();
}

}  // namespace

RegistrySandbox::RegistrySandbox() : previous_(qgetenv(RegistryDirectoryVariable)) {
    qputenv(RegistryDirectoryVariable, dir_.path().toLocal8Bit());
    ResetRegistryCaches();
}

RegistrySandbox::~RegistrySandbox() {
    qputenv(RegistryDirectoryVariable, previous_);
    ResetRegistryCaches();
}
