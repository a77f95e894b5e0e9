#pragma once

#include <QString>

// Runs one console command through the shell in the directory and returns
// everything it printed, output and error output together; empty when the
// shell could not be started. The command's standard input is the program's
// own. A command that runs longer than the limit is ended, and what it
// printed so far is the result.
QString RunAndCapture(const QString& command, const QString& directory);
