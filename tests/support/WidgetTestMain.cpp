#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "linkor/base/MFunStr.h"
#include "linkor/util/LinkorApplication.h"
#include "tests/support/TestTls.h"

// The main of the widget tests: a headless GUI unless a display is asked for,
// and a registry of their own.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    TLinkorApplication app(argc, argv);
    // No test may touch the real settings of the machine it runs on.
    QTemporaryDir registry;
    if (qEnvironmentVariableIsEmpty(RegistryDirectoryVariable)) {
        qputenv(RegistryDirectoryVariable, registry.path().toLocal8Bit());
    }
    RunConnectionsOverTestTls();
    return RUN_ALL_TESTS();
}
