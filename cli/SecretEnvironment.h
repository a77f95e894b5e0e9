#pragma once

#include <QString>

// Takes a secret out of the environment: the value, after which the variable
// is gone and its bytes in the process's environment block are overwritten,
// so neither a child process nor a reader of the process's environment
// (/proc/PID/environ) sees it. Empty when the variable is not set.
QString TakeSecretVariable(const char* name);
