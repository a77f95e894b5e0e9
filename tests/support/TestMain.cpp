#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "linkor/base/MFunStr.h"
#include "tests/support/TestTls.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    // No test may touch the real settings of the machine it runs on.
    QTemporaryDir registry;
    if (qEnvironmentVariableIsEmpty(RegistryDirectoryVariable)) {
        qputenv(RegistryDirectoryVariable, registry.path().toLocal8Bit());
    }
    RunConnectionsOverTestTls();
    return RUN_ALL_TESTS();
}
