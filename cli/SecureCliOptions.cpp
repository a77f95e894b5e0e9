/*
 * Maps the client named after --ssh to its option text; matching ignores case, while the error
 * repeats the name as typed.
 */
#include "linkor/cli/SecureCliOptions.h"

#include "linkor/cli/CommandLine.h"
#include "linkor/cli/LinkorText.h"

QString SecureClientArgument(const QString& client) {
    const QString lower = client.toLower();
    if (lower == QLatin1StringView("plink")) {
        return QStringLiteral("PLINK");
    }
    if (lower == QLatin1StringView("ssh2")) {
        return QStringLiteral("SSH");
    }
    throw UsageError(LinkorText::tr("--ssh takes plink or ssh2, not \"%1\".").arg(client));
}
