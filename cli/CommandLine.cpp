/*
 * Turns the arguments after the program name, together with two environment variables, into a
 * CliOptions, and builds the help and version texts. ParseCommandLine takes the command from the
 * first argument, lets QCommandLineParser sort the options, then has the table entry of each
 * option that was set write itself into the result. The environment comes last and only fills
 * gaps. The parser and HelpText read the same option table, so an entry added there is both
 * accepted and listed. Command lines refused here leave as a UsageError.
 */
#include "linkor/cli/CommandLine.h"

#include <QCommandLineParser>

#include "linkor/cli/CliOptionTable.h"
#include "linkor/cli/LinkorText.h"

namespace {

constexpr char ServerVariable[] = "LINKOR_SERVER";
constexpr char PortVariable[] = "LINKOR_PORT";
// The option descriptions start after 23 characters, and a word that would carry its line past 79
// moves to the next one.
constexpr qsizetype HelpIndent = 23;
constexpr qsizetype HelpWidth = 79;

// The length alone decides: "h" becomes "-h", "server" becomes "--server".
QString DashedName(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The parser's own text, except that unknown options are named as typed and
// codes offered as options are refused with the reason.
QString ParseErrorText(const QCommandLineParser& parser) {
    const QStringList unknown = parser.unknownOptionNames();
    // With no unknown names the parse failed for another reason, such as a missing value. The
    // parser's closing full stop is cut so that the sentence can run on into the pointer to
    // --help.
    if (unknown.isEmpty()) {
        QString text = parser.errorText();
        if (text.endsWith(QLatin1Char('.'))) {
            text.chop(1);
        }
        return text + LinkorText::tr(" (see linkor --help).");
    }
    // Every unknown name is checked before any is listed, so one that looks like a code decides
    // the message even among other mistakes. The match is by prefix: "access-code" is caught as
    // well as "access". The message repeats neither the name nor its value.
    for (const QString& name : unknown) {
        for (const char* secret : {"access", "verify", "codes"}) {
            if (name.startsWith(QLatin1String(secret))) {
                return LinkorText::tr(
                           "Codes are never taken from the command line, where others can read "
                           "them: set %1 to ACCESS;VERIFY, or type them at the terminal.")
                    .arg(QLatin1String(AccessVerifyVariable));
            }
        }
    }
    QStringList named;
    for (const QString& name : unknown) {
        named.append(QLatin1Char('"') + DashedName(name) + QLatin1Char('"'));
    }
    return (named.size() == 1 ? LinkorText::tr("Unknown option %1 (see linkor --help).")
                              : LinkorText::tr("Unknown options %1 (see linkor --help)."))
        .arg(named.join(QStringLiteral(", ")));
}

// What the command line has set wins, and a variable that is set but empty counts as not set. The
// port variable is not parsed at all when --port was given, so a bad value in it does no harm
// then.
void ApplyEnvironment(CliOptions& options, const QProcessEnvironment& environment) {
    const QString server = environment.value(QLatin1String(ServerVariable));
    if (!options.server && !server.isEmpty()) {
        options.server = server;
    }
    const QString port = environment.value(QLatin1String(PortVariable));
    if (!options.port && !port.isEmpty()) {
        options.port = WholeNumber(QLatin1String(PortVariable), port, 1, 65535);
    }
}

// "  --server HOST        text" with the text wrapped under itself.
QString OptionHelp(const CliOption& option) {
    QStringList names;
    for (const QString& name : option.names) {
        // One-letter names go to the front, so the short form leads whatever its place in the
        // table.
        if (name.size() == 1) {
            names.prepend(DashedName(name));
        } else {
            names.append(DashedName(name));
        }
    }
    QString line = QStringLiteral("  ") + names.join(QStringLiteral(", "));
    if (!option.valueName.isEmpty()) {
        line += QLatin1Char(' ') + option.valueName;
    }
    QString text;
    // Names of 22 characters still leave one blank before the description. From 23 on they get a
    // line of their own, and the emptied line is padded below like any continuation.
    if (line.size() >= HelpIndent) {
        text = line + QLatin1Char('\n');
        line.clear();
    }
    for (const QString& word :
         LinkorText::tr(option.help).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The line is longer than the indent only once it holds a word, so a word too long for the
        // width overruns it and leaves no blank line behind. With 70 characters on the line, a
        // word of 8 still fits (70 + 1 + 8 = 79) and one of 9 wraps.
        if (line.size() > HelpIndent && line.size() + 1 + word.size() > HelpWidth) {
            text += line + QLatin1Char('\n');
            line.clear();
        }
        // This is the first word of a line, which needs the padding; later words find the line
        // already past the indent and need just a space.
        if (line.size() < HelpIndent) {
            line = line.leftJustified(HelpIndent, QLatin1Char(' '));
        } else {
            line += QLatin1Char(' ');
        }
        line += word;
    }
    return text + line + QLatin1Char('\n');
}

}  // namespace

CliOptions ParseCommandLine(const QStringList& arguments, const QProcessEnvironment& environment) {
    CliOptions options;
    if (arguments.isEmpty()) {
        throw UsageError(LinkorText::tr("Name a command: call or shell (see linkor --help)."));
    }
    const QString& command = arguments.first();
    // -h names the host after a command; alone it can only ask for help.
    if (command == QStringLiteral("help") ||
        (arguments.size() == 1 && command == QStringLiteral("-h"))) {
        // A fresh CliOptions already stands at Command::Help, so returning it untouched asks for
        // the help text. Words after "help" are ignored.
        return options;
    }
    const bool named = command == QStringLiteral("call") || command == QStringLiteral("shell");
    // A leading dash gets through without a command because --help and --version may stand alone.
    // If neither turns up, the missing command is refused further down.
    if (!named && !command.startsWith(QLatin1Char('-'))) {
        throw UsageError(
            LinkorText::tr("Unknown command \"%1\": use call or shell (see linkor --help).")
                .arg(command));
    }
    // Without a command word this provisionally says Call. It must not stay at the default Help,
    // which the check after the switches would take for a given --help.
    options.command =
        command == QStringLiteral("shell") ? CliOptions::Command::Shell : CliOptions::Command::Call;

    QCommandLineParser parser;
    // Once the procedure name is reached, later words are parameters even when they look like
    // options: in "call PROC --tls" the last word goes to PROC.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    for (const CliOption& option : CliOptionTable()) {
        // An empty value name makes the option a plain switch; the two passes below tell the kinds
        // apart by the same test.
        parser.addOption(
            QCommandLineOption(option.names, LinkorText::tr(option.help), option.valueName));
    }
    QStringList toParse = named ? arguments.mid(1) : arguments;
    // The first "--" ends the options wherever it stands, also after the
    // procedure; what follows it is taken as typed.
    const qsizetype endOfOptions = toParse.indexOf(QStringLiteral("--"));
    // The tail is copied before the list is cut. Only the first "--" is dropped: "PROC -- -x -- y"
    // keeps "-x", "--" and "y".
    const QStringList afterOptions =
        endOfOptions < 0 ? QStringList() : toParse.mid(endOfOptions + 1);
    if (endOfOptions >= 0) {
        toParse.resize(endOfOptions);
    }
    // The parser skips the first entry as the program's name, so without this one it would swallow
    // a real argument.
    toParse.prepend(QStringLiteral("linkor"));
    // parse() only reports failure, where process() would print a message and exit by itself.
    if (!parser.parse(toParse)) {
        throw UsageError(ParseErrorText(parser));
    }
    // Switches first: --help and --version win over a value that is wrong.
    for (const bool switches : {true, false}) {
        // Options are applied in table order, not in the order typed, and for one given twice
        // value() returns the last. In "--help --port abc" the first pass already ends in Help, so
        // "abc" is never looked at.
        for (const CliOption& option : CliOptionTable()) {
            const QString& name = option.names.first();
            if (option.valueName.isEmpty() == switches && parser.isSet(name)) {
                option.apply(options, switches ? QString() : parser.value(name));
            }
        }
        if (options.command == CliOptions::Command::Help ||
            options.command == CliOptions::Command::Version) {
            // "linkor call --help" prints the help, but with a procedure before any "--" it is
            // refused, since the user may have expected the call to be made.
            if (named && !parser.positionalArguments().isEmpty()) {
                throw UsageError(
                    LinkorText::tr("%1 prints text and makes no call; give it without a "
                                   "procedure (linkor %1), or leave it out to make the call.")
                        .arg(options.command == CliOptions::Command::Help
                                 ? QStringLiteral("--help")
                                 : QStringLiteral("--version")));
            }
            return options;
        }
    }
    if (!named) {
        throw UsageError(LinkorText::tr(
            "Name the command first: linkor call [OPTIONS] PROCEDURE or linkor shell [OPTIONS] "
            "(see linkor --help)."));
    }
    // This waits until help and version have returned, so a bad LINKOR_PORT cannot keep them from
    // printing.
    ApplyEnvironment(options, environment);

    // Words before the "--" come first: "call PROC a -- -b" gives the procedure PROC with "a" and
    // "-b", and "call -- -P" gives the procedure "-P".
    const QStringList rest = parser.positionalArguments() + afterOptions;
    if (options.command == CliOptions::Command::Call) {
        if (rest.isEmpty()) {
            throw UsageError(LinkorText::tr("call needs the name of a remote procedure."));
        }
        options.procedure = rest.first();
        options.params = rest.mid(1);
    } else if (!rest.isEmpty()) {
        throw UsageError(
            LinkorText::tr("shell reads its calls from standard input; it takes no procedure on "
                           "the command line."));
    }
    return options;
}

QString VersionText() {
    return QStringLiteral("linkor %1\n").arg(QLatin1String(LINKOR_VERSION));
}

// Only the option list is generated. The exit codes, variable names and the limit of 999
// characters are written out by hand in the text, so a change to any of them in the code has to be
// repeated here.
QString HelpText() {
    QString options;
    for (const CliOption& option : CliOptionTable()) {
        options += OptionHelp(option);
    }
    return LinkorText::tr(R"HELP(Usage:
  linkor call  [OPTIONS] PROCEDURE [PARAM ...]
  linkor shell [OPTIONS]
  linkor --help | -? | --version

call   connects, signs on, creates the context when one is named, calls
       PROCEDURE once, prints the result lines on standard output (one per
       line) and disconnects.
shell  signs on once, then makes one call per line of standard input: the
       procedure and its PARAMs, split into words as a shell splits them
       ("quotes" and 'quotes' group, \ escapes). Result lines follow each
       call. Empty lines and lines starting with # are skipped. Keep-alive
       pulses go out while it waits for input; end of input disconnects.
       On a terminal it edits lines (arrows, Ctrl-R), keeps a history in
       $XDG_STATE_HOME/linkor/history (never a line holding codes), knows
       help, quit and exit, and completes those and the procedures used
       before with Tab. Ctrl-C while a call waits cancels that call and
       returns to the prompt; Ctrl-C at the prompt ends it with exit code 130.

Options (--name VALUE or --name=VALUE):
)HELP") + options +
           LinkorText::tr(R"HELP(
PARAM, one per parameter, numbered from 0:
  TEXT                 a literal (a text without one of the prefixes below)
  literal:TEXT         a literal
  reference:TEXT       a reference
  stream:TEXT          a stream
  empty:               an empty parameter
  list:JSON            a list: JSON is an array of [subscript, value] pairs
  global:JSON          a global, written the same way
  In place of TEXT or JSON, @FILE reads it from FILE (UTF-8), and @- from
  standard input (call only, once); write @@ for a text that starts with @.
  A procedure name or PARAM that starts with - goes after --, which ends
  the options wherever it stands.
  One value crosses the wire with a length of three digits, so a TEXT (and
  each subscript and value of a list) holds at most 999 characters; linkor
  refuses a longer one before it connects. Longer text goes as a list, in
  pieces of up to 999 characters: list:[["1","first part"],["2","next"]].

Codes:
  The access and verify code come from the environment variable
  LINKOR_ACCESS_VERIFY ("ACCESS;VERIFY"), never from the command line.
  Without it, linkor signs on at the terminal: it shows the server's intro
  text, the server, volume, UCI and port, and asks for the codes without
  echoing them. With no terminal and no codes it stops at once, unless
  --shared-context may find the user signed on in another program.

SSH tunnel:
  With --ssh the connection goes through a local forward made by plink
  (PuTTY) or SSH2 to the server's listener. The SSH server's port and the
  host keys plink accepts are the machine settings "SSHServerPort" and
  "SSHHostKey" ("SHA256:..."; ";" between several); an unknown host key
  fails the connect.

Started by another program:
  linkor takes the four last arguments s=SERVER p=PORT h=TOKEN d=DIVISION,
  as a program hands them to a program it starts, and signs on with the
  token instead of codes.

Environment:
  LINKOR_SERVER        the server when --server is not given
  LINKOR_PORT          the port when --port is not given
  LINKOR_ACCESS_VERIFY the codes, "ACCESS;VERIFY"
  LINKOR_SSH_PASSWORD  the plink password

Exit codes:
  0  success
  2  usage error
  3  the connection could not be made
  4  sign-on not completed
  5  a call failed (shell: at least one call failed)
  130  ended by Ctrl-C (while waiting for the server, or at the shell prompt;
       in the shell, Ctrl-C during a call only cancels that call)

Examples:
  # against the demo server that scripts/demo.sh starts:
)HELP") +
           // The commands as typed: nothing to translate (and lupdate would
           // join the lines that end in a backslash).
           QStringLiteral(
               R"HELP(  linkor call --server 127.0.0.1 --port 9300 --context "ZQR LINKOR EXAMPLE" \
      "ZQR EXAMPLE ECHO STRING" Hello
  LINKOR_ACCESS_VERIFY="$(cat ~/.codes)" linkor call --server=db.example.org \
      --context "ZQR LINKOR EXAMPLE" "ZQR EXAMPLE ECHO STRING" literal:Hello
  linkor call "MY LIST PROC" 'list:[["1","first"],["2","second"]]' empty: @notes.txt
  printf '%s\n' '"ZQR EXAMPLE ECHO STRING" Hello' '"ZQR EXAMPLE ECHO STRING" "two words"' |
      LINKOR_SERVER=127.0.0.1 LINKOR_PORT=9300 linkor shell --context "ZQR LINKOR EXAMPLE"
)HELP");
}
