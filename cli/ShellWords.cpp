/*
 * Splits through SplitCommandWords and rethrows its ECommandWordsError as a UsageError with the
 * same message.
 */
#include "linkor/cli/ShellWords.h"

#include "linkor/base/CommandWords.h"
#include "linkor/cli/CommandLine.h"

QStringList SplitShellWords(const QString& line) {
    try {
        return SplitCommandWords(line);
    } catch (const ECommandWordsError& error) {
        throw UsageError(error.Message());
    }
}
