#pragma once

#include <QLoggingCategory>

// The shared context's diagnostics, off until a program turns them on
// ("linkor.context.info=true"): the manager's reason behind a failed join or
// publication. Passcodes and tokens never appear.
Q_DECLARE_LOGGING_CATEGORY(lcContext)
