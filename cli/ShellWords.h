#pragma once

#include <QString>
#include <QStringList>

// Splits a line into words by the system's one quoting rule (SplitCommandWords);
// a line that cannot be split throws UsageError.
QStringList SplitShellWords(const QString& line);
