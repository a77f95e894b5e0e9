#pragma once

#include <QString>
#include <QStringList>

// Splits a line into words as a POSIX shell does: blanks separate, single
// quotes keep everything literally, double quotes group and let \ escape
// " \ $ and `, a \ outside quotes escapes the next character. Throws
// UsageError for an unterminated quote or a \ at the end.
QStringList SplitShellWords(const QString& line);
