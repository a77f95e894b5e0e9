#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "linkor/base/MFunStr.h"
#include "linkor/util/LinkorApplication.h"
#include "tests/signon_stacking/StackingTesting.h"
#include "tests/signon_stacking/WindowManagerDisplay.h"

namespace {
QString missingPrograms;
QString displayFailure;
}  // namespace

// Under the leak check: what the X client libraries and Qt's X platform plugin
// keep until the process ends is theirs, not the library's, and is left out.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libxcb\nleak:libX11\nleak:libxkbcommon\nleak:libQt6XcbQpa\nleak:libdbus\n";
}

const QString& MissingPrograms() {
    return missingPrograms;
}

const QString& DisplayFailure() {
    return displayFailure;
}

// The main of the stacking tests: a display with a window manager of their
// own, started before the application connects to it, and a registry of their
// own. Listing the tests starts nothing.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    WindowManagerDisplay display;
    bool onDisplay = false;
    if (!GTEST_FLAG_GET(list_tests)) {
        missingPrograms = WindowManagerDisplay::MissingPrograms();
        if (missingPrograms.isEmpty()) {
            onDisplay = display.Start();
            displayFailure = display.Error();
        }
    }
    qputenv("QT_QPA_PLATFORM", onDisplay ? "xcb" : "offscreen");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QTemporaryDir registry;
    if (qEnvironmentVariableIsEmpty(RegistryDirectoryVariable)) {
        qputenv(RegistryDirectoryVariable, registry.path().toLocal8Bit());
    }
    TLinkorApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
