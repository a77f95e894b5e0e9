#include "server/ServerOptions.h"

namespace {

constexpr int MaxIdleTimeoutMs = 24 * 60 * 60 * 1000;

const QString Usage = QStringLiteral(
    "Usage: qvn-sample-server [options]\n"
    "  --listen ADDR:PORT              where to listen (default 127.0.0.1:9200; [::1]:PORT for\n"
    "                                  IPv6; port 0 picks a free one)\n"
    "  --db PATH                       the SQLite database, created on first start\n"
    "  --seed FILE                     a seed file to load into a new database\n"
    "  --authenticating-server ADDR:PORT\n"
    "                                  where the remote applications check visitor tokens\n"
    "  --idle-timeout-ms N             close silent connections after N ms (default: twice\n"
    "                                  the announced keep-alive interval)\n"
    "  --cipher-table FILE             the cipher table of this deployment\n");

}  // namespace

std::optional<ServerOptions> ParseServerOptions(const QStringList& arguments, QString& error) {
    ServerOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            error = Usage;
            return std::nullopt;
        }
        if (i + 1 >= arguments.size()) {
            error = QStringLiteral("Unknown option or missing value: %1\n%2").arg(name, Usage);
            return std::nullopt;
        }
        const QString& value = arguments[++i];
        if (name == QLatin1String("--listen")) {
            const std::optional<HostPort> address = ParseHostPort(value, true);
            if (!address) {
                error = QStringLiteral("--listen needs ADDR:PORT, not \"%1\".").arg(value);
                return std::nullopt;
            }
            options.listen = *address;
        } else if (name == QLatin1String("--db")) {
            options.database = value;
        } else if (name == QLatin1String("--seed")) {
            options.seed = value;
        } else if (name == QLatin1String("--authenticating-server")) {
            options.authenticatingServer = ParseHostPort(value);
            if (!options.authenticatingServer) {
                error = QStringLiteral("--authenticating-server needs ADDR:PORT, not \"%1\".")
                            .arg(value);
                return std::nullopt;
            }
        } else if (name == QLatin1String("--idle-timeout-ms")) {
            bool ok = false;
            options.idleTimeoutMs = value.toInt(&ok);
            if (!ok || options.idleTimeoutMs < 1 || options.idleTimeoutMs > MaxIdleTimeoutMs) {
                error = QStringLiteral("--idle-timeout-ms needs a number from 1 to %1.")
                            .arg(MaxIdleTimeoutMs);
                return std::nullopt;
            }
        } else if (name == QLatin1String("--cipher-table")) {
            options.cipherTable = value;
        } else {
            error = QStringLiteral("Unknown option: %1\n%2").arg(name, Usage);
            return std::nullopt;
        }
    }
    return options;
}
