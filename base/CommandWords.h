#pragma once

#include <QString>
#include <QStringList>

#include "linkor/base/Exception.h"
#include "linkor/base/Export.h"

// A command line that cannot be split into words: an unterminated quote or a
// \ at the end.
class LINKOR_EXPORT ECommandWordsError : public Exception {
  public:
    using Exception::Exception;
};

// Splits a command line into words as a POSIX shell does, the one quoting rule
// of every command line the system splits (the shell's lines, a program to
// start): blanks separate, single quotes keep everything literally, double
// quotes group and let \ escape " \ $ and `, a \ outside quotes escapes the
// next character. Throws ECommandWordsError.
LINKOR_EXPORT QStringList SplitCommandWords(const QString& line);
