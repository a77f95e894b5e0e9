#pragma once

#include <QLoggingCategory>

// The token request's diagnostics, off until a program turns them on
// ("linkor.token.info=true"): which address was asked and why no token came.
// Tokens, keys and certificates' contents never appear.
Q_DECLARE_LOGGING_CATEGORY(lcToken)
