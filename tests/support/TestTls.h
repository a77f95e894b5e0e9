#pragma once

#include <QString>

// LINKOR_TEST_TLS_DIR, when set, names a directory that scripts/make-demo-tls.sh
// made: the suites run every connection over TLS, the component trusting its
// CA and the demo servers that tests start speaking TLS with its certificate.
QString TestTlsDirectory();

// Turns TLS on for the process's connections when LINKOR_TEST_TLS_DIR is set.
void RunConnectionsOverTestTls();
