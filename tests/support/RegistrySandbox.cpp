#include "tests/support/RegistrySandbox.h"

#include "linkor/base/AnsiCodePage.h"
#include "linkor/base/MFunStr.h"
#include "linkor/util/ZQRHash.h"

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
