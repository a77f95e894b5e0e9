#pragma once

#include <QString>

// Standard input read whole (UTF-8, at most 16 MiB), for the parameter
// form @-. It can be read once; a second @- is refused. Throws UsageError.
QString ReadStandardInputOnce();
