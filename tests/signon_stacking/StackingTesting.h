#pragma once

#include <QString>

// Set up by the stacking tests' main: the programs that are not installed
// (the tests are skipped then), and why the display did not come up.
const QString& MissingPrograms();
const QString& DisplayFailure();
