/*
 * Holds the command-line options as a table of names, help texts and small functions that each
 * write into a CliOptions. The functions check a value before storing it and throw UsageError when
 * it does not fit, so a refused value leaves its field untouched. Numeric options share
 * WholeNumber, and the SSH options all add to one list, secureOptions, which CliSession hands to
 * the component. The functions capture nothing and depend only on the options and value passed to
 * them.
 */
#include "linkor/cli/CliOptionTable.h"

#include "linkor/cli/CommandLine.h"
#include "linkor/cli/LinkorText.h"
#include "linkor/cli/SecureCliOptions.h"

namespace {

// Each call of linkor takes its own limit; the component's stored setting,
// which the sign-on's calls use, keeps its own lower bound of 30 s.
constexpr int ShortestCallTimeLimit = 1;
// One day in seconds, the upper end of --time-limit.
constexpr int LongestTimeLimit = 86400;

// The host of --server: an IPv6 address without the brackets it may be
// written in. A port after the host is refused, as --port carries it.
QString ServerHost(const QString& value) {
    // The brackets are cut off both ends: "[::1]" has 5 characters, so mid(1, 3) gives "::1".
    if (value.startsWith(QLatin1Char('[')) && value.endsWith(QLatin1Char(']'))) {
        return value.mid(1, value.size() - 2);
    }
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    // Exactly one colon after at least one character means a host with a port: "myhost:9200" is
    // refused with "myhost" and "9200" put into the advice. A bare IPv6 address such as "::1" has
    // more than one colon and passes.
    if (colon > 0 && colon == value.lastIndexOf(QLatin1Char(':'))) {
        // Both parts go into a single arg call, so a "%2" typed as part of the host is not taken
        // for the place of the port.
        throw UsageError(LinkorText::tr("--server takes a host without a port: write --server %1 "
                                        "--port %2.")
                             .arg(value.left(colon), value.mid(colon + 1)));
    }
    return value;
}

}  // namespace

// Both bounds are allowed values. Text that is not a number, has trailing characters ("12x"), is
// empty or overflows an int fails in toInt and gets the same message as a number out of range.
int WholeNumber(const QString& from, const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high) {
        // The user's text is filled in last, so a "%" sequence in it cannot be replaced by one of
        // the other arguments.
        throw UsageError(LinkorText::tr("%1 takes a whole number from %2 to %3, not \"%4\".")
                             .arg(from)
                             .arg(low)
                             .arg(high)
                             .arg(text));
    }
    return value;
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference and pointers to its entries. The help texts are only marked for translation here; as
// the table is built just once, translating them now would fix their language at that moment.
const std::vector<CliOption>& CliOptionTable() {
    static const std::vector<CliOption> table = {
        {{"server", "h"},
         "HOST",
         QT_TRANSLATE_NOOP(
             "linkor",
             "server name or address (default: LINKOR_SERVER, else the machine setting \"Server\" "
             "under HKEY_LOCAL_MACHINE\\Software\\Mervo\\Linkor)"),
         [](CliOptions& options, const QString& value) {
             // An empty host would still count as a given one: CliSession sets the component's
             // server whenever options.server has a value, which would replace the default.
             if (value.isEmpty()) {
                 throw UsageError(LinkorText::tr("--server needs a host name or address."));
             }
             options.server = ServerHost(value);
         }},
        {{"port", "p"},
         "PORT",
         QT_TRANSLATE_NOOP(
             "linkor",
             "listener port (default: LINKOR_PORT, else the machine setting \"ListenerPort\")"),
         [](CliOptions& options, const QString& value) {
             // Port 0 is refused here, as the lower bound is 1.
             options.port = WholeNumber(QStringLiteral("--port"), value, 1, 65535);
         }},
        {{"rpc-version"},
         "V",
         QT_TRANSLATE_NOOP("linkor", "version text sent with the call (default 0)"),
         [](CliOptions& options, const QString& value) {
             if (value.isEmpty()) {
                 throw UsageError(
                     LinkorText::tr("--rpc-version cannot be empty; the default is 0."));
             }
             options.rpcVersion = value;
         }},
        {{"context"},
         "NAME",
         QT_TRANSLATE_NOOP("linkor", "create the application context NAME before calling"),
         [](CliOptions& options, const QString& value) { options.context = value; }},
        {{"division"},
         "N",
         QT_TRANSLATE_NOOP("linkor", "choose division number N when the server asks for one"),
         [](CliOptions& options, const QString& value) { options.division = value; }},
        {{"time-limit"},
         "S",
         QT_TRANSLATE_NOOP(
             "linkor",
             "time limit of each call in seconds, 1 to 86400 (the sign-on keeps at least 30)"),
         [](CliOptions& options, const QString& value) {
             // Limits of 1 to 29 seconds are accepted although the sign-on keeps its own minimum.
             // When the option is absent, timeLimit stays unset and CliSession passes 0 to the
             // call.
             options.timeLimit = WholeNumber(QStringLiteral("--time-limit"), value,
                                             ShortestCallTimeLimit, LongestTimeLimit);
         }},
        {{"change-verify-code"},
         {},
         QT_TRANSLATE_NOOP("linkor", "offer a verify-code change after signing on at the terminal"),
         [](CliOptions& options, const QString&) { options.changeVerifyCode = true; }},
        {{"tls"},
         {},
         QT_TRANSLATE_NOOP(
             "linkor",
             "encrypt the connection with TLS, verifying the server's certificate and name "
             "(also on with the machine setting \"UseTLS\" set to 1)"),
         [](CliOptions& options, const QString&) { options.tls = true; }},
        {{"tls-ca"},
         "FILE",
         QT_TRANSLATE_NOOP("linkor",
                           "with --tls, trust the CA certificates in FILE besides the system's"),
         [](CliOptions& options, const QString& value) {
             if (value.isEmpty()) {
                 throw UsageError(LinkorText::tr("--tls-ca needs the name of a PEM file."));
             }
             // Naming a CA file switches TLS on by itself. No entry of the table sets tls back to
             // false, so the order of --tls and --tls-ca does not matter.
             options.tls = true;
             options.tlsCaFile = value;
         }},
        {{"shared-context"},
         {},
         QT_TRANSLATE_NOOP(
             "linkor",
             "take part in the desktop's shared user context: sign on as the user signed on there "
             "by another program, or make the user signed on here that program's user"),
         [](CliOptions& options, const QString&) { options.sharedContext = true; }},
        {{"trace"},
         {},
         QT_TRANSLATE_NOOP(
             "linkor",
             "write every exchange with the server to standard error (codes, phrases and tokens "
             "show as <redacted N bytes>); the same as the logging rule linkor.wire.debug=true"),
         [](CliOptions& options, const QString&) { options.trace = true; }},
        {{"ssh"},
         "CLIENT",
         QT_TRANSLATE_NOOP(
             "linkor",
             "reach the server through an SSH tunnel made by CLIENT: plink or ssh2; the plink "
             "password comes from LINKOR_SSH_PASSWORD or is asked for at the terminal"),
         [](CliOptions& options, const QString& value) {
             // Appended rather than assigned, since the other --ssh options add their entries to
             // the same list and may be given in a different order.
             options.secureOptions.append(SecureClientArgument(value));
         }},
        {{"ssh-port"},
         "PORT",
         QT_TRANSLATE_NOOP("linkor", "local port of the tunnel (default: the listener port)"),
         [](CliOptions& options, const QString& value) {
             // The number is checked, then written back from the int, so the entry has one plain
             // form: "0022" becomes "SSHPORT=22".
             options.secureOptions.append(
                 QStringLiteral("SSHPORT=") +
                 QString::number(WholeNumber(QStringLiteral("--ssh-port"), value, 1, 65535)));
         }},
        {{"ssh-user"},
         "NAME",
         QT_TRANSLATE_NOOP(
             "linkor", "user name on the SSH server (asked for at the terminal when not given)"),
         [](CliOptions& options, const QString& value) {
             // The name stays one list entry even when it contains blanks, so it needs no quoting
             // here.
             options.secureOptions.append(QStringLiteral("SSHUSER=") + value);
         }},
        {{"ssh-hide"},
         {},
         QT_TRANSLATE_NOOP("linkor", "start the SSH client without a window"),
         [](CliOptions& options, const QString&) {
             // A switch, so the entry is the bare word without "=" and a value.
             options.secureOptions.append(QStringLiteral("SSHHIDE"));
         }},
        {{"json"},
         {},
         QT_TRANSLATE_NOOP(
             "linkor",
             "print each call as one line of JSON on standard output: {\"procedure\": P, \"ok\": "
             "true, \"lines\": [...]} or {\"procedure\": P, \"ok\": false, \"error\": TEXT, "
             "\"code\": N or null}"),
         [](CliOptions& options, const QString&) { options.json = true; }},
        // New options go above this line, so that --help ends with these two.
        {{"version", "V"},
         {},
         QT_TRANSLATE_NOOP("linkor", "print the version and end"),
         [](CliOptions& options, const QString&) {
             // --version and --help write the same field, which holds one command: when both are
             // given, the one applied last decides.
             options.command = CliOptions::Command::Version;
         }},
        {{"help", "?"},
         {},
         QT_TRANSLATE_NOOP("linkor", "this text"),
         [](CliOptions& options, const QString&) { options.command = CliOptions::Command::Help; }},
    };
    return table;
}
