#include "cli/CommandLine.h"

namespace {

int WholeNumber(const QString& option, const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high) {
        throw UsageError(QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\".")
                             .arg(option)
                             .arg(low)
                             .arg(high)
                             .arg(text));
    }
    return value;
}

}  // namespace

CliOptions ParseCommandLine(const QStringList& arguments) {
    CliOptions options;
    if (arguments.isEmpty()) {
        throw UsageError(QStringLiteral("Name a command: call or shell (see linkor --help)."));
    }
    const QString& command = arguments.first();
    if (command == QStringLiteral("--help") || command == QStringLiteral("-h") ||
        command == QStringLiteral("help")) {
        return options;
    }
    if (command == QStringLiteral("call")) {
        options.command = CliOptions::Command::Call;
    } else if (command == QStringLiteral("shell")) {
        options.command = CliOptions::Command::Shell;
    } else {
        throw UsageError(
            QStringLiteral("Unknown command \"%1\": use call or shell (see linkor --help).")
                .arg(command));
    }

    qsizetype i = 1;
    auto value = [&](const QString& option) -> QString {
        if (i + 1 >= arguments.size()) {
            throw UsageError(QStringLiteral("%1 needs a value.").arg(option));
        }
        return arguments.at(++i);
    };
    for (; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QStringLiteral("--")) {
            ++i;
            break;
        }
        if (!argument.startsWith(QStringLiteral("--"))) {
            break;
        }
        if (argument == QStringLiteral("--help")) {
            options.command = CliOptions::Command::Help;
            return options;
        } else if (argument == QStringLiteral("--server")) {
            options.server = value(argument);
            if (options.server->isEmpty()) {
                throw UsageError(QStringLiteral("--server needs a host name or address."));
            }
        } else if (argument == QStringLiteral("--port")) {
            options.port = WholeNumber(argument, value(argument), 1, 65535);
        } else if (argument == QStringLiteral("--rpc-version")) {
            options.rpcVersion = value(argument);
            if (options.rpcVersion.isEmpty()) {
                throw UsageError(
                    QStringLiteral("--rpc-version cannot be empty; the default is 0."));
            }
        } else if (argument == QStringLiteral("--context")) {
            options.context = value(argument);
        } else if (argument == QStringLiteral("--division")) {
            options.division = value(argument);
        } else if (argument == QStringLiteral("--time-limit")) {
            options.timeLimit = WholeNumber(argument, value(argument), 1, 86400);
        } else if (argument == QStringLiteral("--change-verify-code")) {
            options.changeVerifyCode = true;
        } else if (argument.startsWith(QStringLiteral("--access")) ||
                   argument.startsWith(QStringLiteral("--verify")) ||
                   argument.startsWith(QStringLiteral("--codes"))) {
            throw UsageError(
                QStringLiteral(
                    "Codes are never taken from the command line, where others can read them: "
                    "set %1 to ACCESS;VERIFY, or type them at the terminal.")
                    .arg(QLatin1String(AccessVerifyVariable)));
        } else {
            throw UsageError(
                QStringLiteral("Unknown option \"%1\" (see linkor --help).").arg(argument));
        }
    }
    const QStringList rest = arguments.mid(i);
    if (options.command == CliOptions::Command::Call) {
        if (rest.isEmpty()) {
            throw UsageError(QStringLiteral("call needs the name of a remote procedure."));
        }
        options.procedure = rest.first();
        options.params = rest.mid(1);
    } else if (!rest.isEmpty()) {
        throw UsageError(
            QStringLiteral("shell reads its calls from standard input; it takes no procedure on "
                           "the command line."));
    }
    return options;
}

QString HelpText() {
    return QStringLiteral(R"HELP(Usage:
  linkor call  [OPTIONS] PROCEDURE [PARAM ...]
  linkor shell [OPTIONS]
  linkor --help

call   connects, signs on, creates the context when one is named, calls
       PROCEDURE once, prints the result lines on standard output (one per
       line) and disconnects.
shell  signs on once, then makes one call per line of standard input: the
       procedure and its PARAMs, split into words as a shell splits them
       ("quotes" and 'quotes' group, \ escapes). Result lines follow each
       call. Empty lines and lines starting with # are skipped. Keep-alive
       pulses go out while it waits for input; end of input disconnects.

Options:
  --server HOST        server name or address (default: the machine setting
                       "Server" under HKEY_LOCAL_MACHINE\Software\Mervo\Linkor)
  --port PORT          listener port (default: the machine setting "ListenerPort")
  --rpc-version V      version text sent with the call (default 0)
  --context NAME       create the application context NAME before calling
  --division N         choose division number N when the server asks for one
  --time-limit S       time limit of one call in seconds (at least 30)
  --change-verify-code offer a verify-code change after signing on at the terminal
  --help               this text

PARAM, one per parameter, numbered from 0:
  TEXT                 a literal (a text without one of the prefixes below)
  literal:TEXT         a literal
  reference:TEXT       a reference
  stream:TEXT          a stream
  empty:               an empty parameter
  list:JSON            a list: JSON is an array of [subscript, value] pairs
  global:JSON          a global, written the same way
  In place of TEXT or JSON, @FILE reads it from FILE (UTF-8); write @@ for a
  text that starts with @.

Codes:
  The access and verify code come from the environment variable
  LINKOR_ACCESS_VERIFY ("ACCESS;VERIFY"), never from the command line.
  Without it, linkor signs on at the terminal: it shows the server's intro
  text, the server, volume, UCI and port, and asks for the codes without
  echoing them. With no terminal and no codes it stops at once.

Exit codes:
  0  success
  2  usage error
  3  the connection could not be made
  4  sign-on not completed
  5  a call failed (shell: at least one call failed)

Examples:
  linkor call --server 127.0.0.1 --port 9200 "ZQR EXAMPLE ECHO STRING" "Hello"
  LINKOR_ACCESS_VERIFY="$(cat ~/.codes)" linkor call --context "ZQR LINKOR EXAMPLE" \
      "ZQR EXAMPLE ECHO STRING" literal:Hello
  linkor call "MY LIST PROC" 'list:[["1","first"],["2","second"]]' empty: @notes.txt
  printf '%s\n' '"ZQR EXAMPLE ECHO STRING" Hello' '"ZQR EXAMPLE ECHO STRING" "two words"' |
      linkor shell --server 127.0.0.1 --port 9200
)HELP");
}
