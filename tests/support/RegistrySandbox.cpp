#include "tests/support/RegistrySandbox.h"

#include "util/MFunStr.h"
#include "util/ZQRHash.h"
#include "wire/AnsiCodePage.h"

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
