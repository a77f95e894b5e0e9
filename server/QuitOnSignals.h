#pragma once

class QCoreApplication;

// SIGINT and SIGTERM end `app`'s event loop, so the program ends as after a
// normal return from exec(). False when the handlers cannot be installed.
bool QuitOnSignals(QCoreApplication& app);
