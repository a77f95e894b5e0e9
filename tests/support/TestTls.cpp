/*
 * Reads the TLS test directory from the environment and, when one is named, makes the whole
 * process connect over TLS trusting its CA.
 */
#include "tests/support/TestTls.h"

#include "linkor/wire/TlsSettings.h"

QString TestTlsDirectory() {
    return qEnvironmentVariable("LINKOR_TEST_TLS_DIR");
}

void RunConnectionsOverTestTls() {
    const QString directory = TestTlsDirectory();
    if (directory.isEmpty()) {
        return;
    }
    TlsSettings settings;
    settings.enabled = true;
    settings.caFile = directory + QStringLiteral("/ca.pem");
    SetProcessTlsSettings(settings);
}
