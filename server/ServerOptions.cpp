/*
 * Turns the command line into a ServerOptions, or into a message that says why not.
 * ParseServerOptions walks the arguments as pairs of name and value, with the help option as the
 * one that takes none, and stops at the first mistake. Numbers go through Bounded and addresses
 * through ParseHostPort, while file paths are taken as they are and not opened. Rules that span
 * several options are tested after the loop, when all of them are known.
 */
#include "linkor/server/ServerOptions.h"

namespace {

// 24 hours, or 86,400,000 ms, which fits an int. All three timeout options share this bound.
constexpr int MaxIdleTimeoutMs = 24 * 60 * 60 * 1000;
constexpr int MaxConnectionsPerAddress = 100000;
constexpr int MaxThreads = 256;

// The defaults quoted here repeat the initial values in ServerOptions, so a change to one needs
// the other.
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
    "  --cipher-table FILE             the cipher table of this deployment\n"
    "  --handshake-timeout-ms N        close connections that have not sent TCPConnect\n"
    "                                  within N ms (default 5000)\n"
    "  --request-timeout-ms N          close connections whose request has not arrived\n"
    "                                  within N ms plus 1 s per 16 KiB (default 10000)\n"
    "  --max-connections-per-address N connections one client address may hold (default 64)\n"
    "  --threads N                     threads serving connections (default: one per CPU)\n"
    "  --tls-cert FILE --tls-key FILE  speak TLS on the listener with this PEM certificate\n"
    "                                  chain and key\n"
    "  --tls-client-ca FILE            with TLS, demand client certificates of these CAs\n"
    "  --token-service-key FILE        accept federated tokens signed with the key in FILE\n"
    "  --authenticating-server-tls-ca FILE\n"
    "                                  ask the authenticating server over TLS, trusting the\n"
    "                                  CAs in FILE\n");

// A whole number from 1 to `max`, or nothing with a message naming the option.
std::optional<int> Bounded(const QString& name, const QString& value, int max, QString& error) {
    // toInt clears `ok` for empty text, for trailing letters as in "5s" and for numbers too large
    // for an int. Zero is refused, so the 0 that stands for the default in idleTimeoutMs and
    // threads cannot be typed in.
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok || number < 1 || number > max) {
        error = QStringLiteral("%1 needs a number from 1 to %2.").arg(name).arg(max);
        return std::nullopt;
    }
    return number;
}

}  // namespace

std::optional<ServerOptions> ParseServerOptions(const QStringList& arguments, QString& error) {
    ServerOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        // Tested before the value check because help takes no value. The usage text comes back
        // through `error`, so the caller sees an empty optional here too.
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            error = Usage;
            return std::nullopt;
        }
        // An unknown name at the very end also lands here, before it is compared with the known
        // ones, hence the two-way message.
        if (i + 1 >= arguments.size()) {
            error = QStringLiteral("Unknown option or missing value: %1\n%2").arg(name, Usage);
            return std::nullopt;
        }
        // Takes the next argument whatever it looks like: in "--db --seed x" the database becomes
        // "--seed" and x is left as a name without a value. An option given twice keeps its last
        // value.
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
        } else if (name == QLatin1String("--idle-timeout-ms") ||
                   name == QLatin1String("--handshake-timeout-ms") ||
                   name == QLatin1String("--request-timeout-ms")) {
            const std::optional<int> ms = Bounded(name, value, MaxIdleTimeoutMs, error);
            if (!ms) {
                return std::nullopt;
            }
            // A reference to the chosen member, so one assignment serves all three. The last arm
            // takes whatever is left, so another name added to the condition above needs an arm of
            // its own.
            int& field = name == QLatin1String("--idle-timeout-ms") ? options.idleTimeoutMs
                         : name == QLatin1String("--handshake-timeout-ms")
                             ? options.handshakeTimeoutMs
                             : options.requestTimeoutMs;
            field = *ms;
        } else if (name == QLatin1String("--max-connections-per-address")) {
            const std::optional<int> count = Bounded(name, value, MaxConnectionsPerAddress, error);
            if (!count) {
                return std::nullopt;
            }
            options.maxConnectionsPerAddress = *count;
        } else if (name == QLatin1String("--threads")) {
            const std::optional<int> count = Bounded(name, value, MaxThreads, error);
            if (!count) {
                return std::nullopt;
            }
            options.threads = *count;
        } else if (name == QLatin1String("--cipher-table")) {
            options.cipherTable = value;
        } else if (name == QLatin1String("--tls-cert")) {
            options.tlsCertificate = value;
        } else if (name == QLatin1String("--tls-key")) {
            options.tlsKey = value;
        } else if (name == QLatin1String("--tls-client-ca")) {
            options.tlsClientCa = value;
        } else if (name == QLatin1String("--authenticating-server-tls-ca")) {
            options.authenticatingServerTlsCa = value;
        } else if (name == QLatin1String("--token-service-key")) {
            options.tokenServiceKey = value;
        } else {
            error = QStringLiteral("Unknown option: %1\n%2").arg(name, Usage);
            return std::nullopt;
        }
    }
    // Unequal emptiness means just one of the pair was given. An option with an empty value counts
    // as not given.
    if (options.tlsCertificate.isEmpty() != options.tlsKey.isEmpty()) {
        error = QStringLiteral("--tls-cert and --tls-key go together.");
        return std::nullopt;
    }
    // The certificate stands for the key too, as the test above has made sure that they come
    // together.
    if (!options.tlsClientCa.isEmpty() && options.tlsCertificate.isEmpty()) {
        error = QStringLiteral("--tls-client-ca needs --tls-cert and --tls-key.");
        return std::nullopt;
    }
    return options;
}
