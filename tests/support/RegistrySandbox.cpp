/*
 * Points the registry directory variable at a temporary directory and puts the earlier value back
 * at the end. The caches are reloaded after each change of the variable, since they could
 * otherwise keep values from the other registry.
 */
#include "tests/support/RegistrySandbox.h"

#include "linkor/base/AnsiCodePage.h"
#include "linkor/base/MFunStr.h"
#include "linkor/util/ZQRHash.h"

#ifdef _WIN32
#include <windows.h>

#include <string>
#endif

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
#ifdef _WIN32
    // The sandbox's trees are keys in the user's real registry.
    const std::wstring key = SandboxRegistryKey().toStdWString();
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
#endif
    qputenv(RegistryDirectoryVariable, previous_);
    ResetRegistryCaches();
}
