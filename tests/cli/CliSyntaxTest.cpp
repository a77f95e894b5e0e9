// The command line of linkor: options, the PARAM forms and shell words.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "linkor/base/Params.h"
#include "linkor/cli/CliOptionTable.h"
#include "linkor/cli/CommandLine.h"
#include "linkor/cli/ConnectFailure.h"
#include "linkor/cli/ParamLimit.h"
#include "linkor/cli/ParamSyntax.h"
#include "linkor/cli/ProcedureNameHint.h"
#include "linkor/cli/ShellHistory.h"
#include "linkor/cli/ShellWords.h"
#include "linkor/cli/TerminalText.h"

namespace {

// The command line is refused with a message that says `says`.
void ExpectRefused(const QStringList& arguments, const char* says) {
    // Returning normally is itself a failure, so a line that is wrongly accepted cannot pass
    // unnoticed. Only UsageError is caught; another exception type would escape and fail the test
    // that called this.
    try {
        ParseCommandLine(arguments);
        ADD_FAILURE() << qPrintable(arguments.join(' '));
    } catch (const UsageError& error) {
        // A substring is enough, so a message may be reworded around the part that the case pins
        // down.
        EXPECT_TRUE(error.Message().contains(QString::fromLatin1(says)))
            << qPrintable(error.Message());
    }
}

// Options are read up to the first word that is not one, here ECHO, which becomes the procedure.
// What follows belongs to the call: "--b" is no known option, yet it arrives as the second
// parameter instead of being refused.
TEST(CommandLine, CallWithEveryOption) {
    const CliOptions options = ParseCommandLine(
        {"call", "--server", "127.0.0.1", "--port", "9201", "--rpc-version", "2", "--context",
         "ZQR LINKOR EXAMPLE", "--division", "612", "--time-limit", "45", "ECHO", "a", "--b"});
    EXPECT_EQ(options.command, CliOptions::Command::Call);
    // value_or turns an option that was not set into a plain mismatch, where dereferencing an
    // empty optional would be undefined behaviour.
    EXPECT_EQ(options.server.value_or(""), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(options.port.value_or(0), 9201);
    EXPECT_EQ(options.rpcVersion, QStringLiteral("2"));
    EXPECT_EQ(options.context, QStringLiteral("ZQR LINKOR EXAMPLE"));
    EXPECT_EQ(options.division, QStringLiteral("612"));
    EXPECT_EQ(options.timeLimit.value_or(0), 45);
    EXPECT_EQ(options.procedure, QStringLiteral("ECHO"));
    EXPECT_EQ(options.params, QStringList({"a", "--b"}));
}

// The SSH options become the component's own options, and only those: a
// parameter that reads "SSH" or "--ssh" stays a parameter.
TEST(CommandLine, SshOptionsBecomeTheComponentsSecureOptions) {
    // The secure options are compared as a list, so their order counts too. In the last case
    // --ssh-hide is typed last but SSHHIDE comes out first, and SSH2 comes out as plain SSH. The
    // user name keeps its case, while "plink" is raised to PLINK.
    const struct {
        QStringList arguments;
        QStringList secureOptions;
        QStringList params;
    } cases[] = {
        {{"call", "P", "SSH", "PLINK"}, {}, {"SSH", "PLINK"}},
        {{"call", "--ssh", "plink", "P"}, {"PLINK"}, {}},
        {{"call", "--ssh=SSH2", "--ssh-port", "7000", "--ssh-user", "Tunnel.User", "--ssh-hide",
          "P", "--ssh", "x"},
         {"SSHHIDE", "SSH", "SSHPORT=7000", "SSHUSER=Tunnel.User"},
         {"--ssh", "x"}},
    };
    for (const auto& c : cases) {
        const CliOptions options = ParseCommandLine(c.arguments);
        EXPECT_EQ(options.secureOptions, c.secureOptions) << qPrintable(c.arguments.join(' '));
        EXPECT_EQ(options.params, c.params) << qPrintable(c.arguments.join(' '));
    }
}

// The numeric cases sit just outside the range: port 0 for 1 to 65535, and time limits 0 and 86401
// for 1 to 86400. "-xy" is read as two one-letter options, so both are named in the message. An
// option that takes no value, such as --change-verify-code, refuses one given after an equals
// sign.
TEST(CommandLine, UsageErrorsSayWhatIsWrong) {
    const struct {
        QStringList arguments;
        const char* says;
    } cases[] = {
        {{}, "Name a command"},
        {{"fetch"}, "Unknown command"},
        {{"call"}, "needs the name of a remote procedure"},
        {{"call", "--port"}, "Missing value after '--port' (see linkor --help)."},
        {{"call", "--port", "0", "P"}, "from 1 to 65535"},
        {{"call", "--port", "x", "P"}, "from 1 to 65535"},
        {{"call", "--colour", "P"}, "Unknown option"},
        {{"call", "--access", "ABC", "P"}, "never taken from the command line"},
        {{"shell", "P"}, "takes no procedure"},
        {{"call", "--rpc-version", "", "P"}, "cannot be empty"},
        {{"call", "-s", "127.0.0.1", "P"}, "Unknown option \"-s\""},
        {{"call", "-xy", "P"}, "Unknown options \"-x\", \"-y\""},
        {{"call", "--server=", "P"}, "--server needs a host name"},
        {{"call", "--time-limit=0", "P"}, "from 1 to 86400, not \"0\""},
        {{"call", "--time-limit", "86401", "P"}, "from 1 to 86400"},
        {{"call", "--time-limit", "ten", "P"}, "takes a whole number from 1 to 86400"},
        {{"call", "--change-verify-code=yes", "P"}, "Unexpected value after"},
        {{"call", "--verify=XYZ", "P"}, "never taken from the command line"},
        {{"--server", "h", "call", "P"}, "Name the command first"},
        {{"call", "--ssh", "putty", "P"}, "--ssh takes plink or ssh2, not \"putty\""},
        {{"call", "--ssh", "plink", "--ssh-port", "0", "P"}, "--ssh-port takes a whole number"},
    };
    for (const auto& c : cases) {
        ExpectRefused(c.arguments, c.says);
    }
    // Help is a command of its own in the result, so it needs no call or shell before it and
    // raises no usage error when the procedure is missing.
    EXPECT_EQ(ParseCommandLine({"--help"}).command, CliOptions::Command::Help);
    EXPECT_EQ(ParseCommandLine({"call", "--help"}).command, CliOptions::Command::Help);
    // The codes are refused on the command line, so the help has to name the variable that carries
    // them.
    EXPECT_TRUE(HelpText().contains(QStringLiteral("LINKOR_ACCESS_VERIFY")));
    EXPECT_TRUE(HelpText().contains(QStringLiteral("Examples:")));
}

TEST(CommandLine, ValuesAfterAnEqualsSignAndEndOfOptions) {
    // Only the first equals sign divides name from value, so "--context=A=B" gives "A=B". The "--"
    // ends the options and is dropped; without it "-DASHED PROC" would be read as options. The
    // words after the procedure are parameters, so "--port=1" leaves the port at 9300.
    const CliOptions options =
        ParseCommandLine({"call", "--server=::1", "--port=9300", "--time-limit=30", "--context=A=B",
                          "--", "-DASHED PROC", "-s", "--port=1"});
    EXPECT_EQ(options.server.value_or(""), QStringLiteral("::1"));
    EXPECT_EQ(options.port.value_or(0), 9300);
    EXPECT_EQ(options.timeLimit.value_or(0), 30);
    EXPECT_EQ(options.context, QStringLiteral("A=B"));
    EXPECT_EQ(options.procedure, QStringLiteral("-DASHED PROC"));
    EXPECT_EQ(options.params, QStringList({"-s", "--port=1"}));
    // The last of a repeated option counts, as in other commands.
    EXPECT_EQ(ParseCommandLine({"shell", "--server", "a", "--server", "b"}).server.value_or(""),
              QStringLiteral("b"));
}

TEST(CommandLine, TheEnvironmentGivesServerAndPortUnlessAnOptionDoes) {
    // The environment is built here and passed in, so the outcome does not depend on variables set
    // where the tests run.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("LINKOR_SERVER"), QStringLiteral("envhost"));
    environment.insert(QStringLiteral("LINKOR_PORT"), QStringLiteral("9300"));
    const CliOptions fromEnvironment = ParseCommandLine({"call", "P"}, environment);
    EXPECT_EQ(fromEnvironment.server.value_or(""), QStringLiteral("envhost"));
    EXPECT_EQ(fromEnvironment.port.value_or(0), 9300);
    // Both variables are still set here, so this shows the options taking precedence and not
    // merely filling a gap.
    const CliOptions fromOptions =
        ParseCommandLine({"call", "--server", "opthost", "--port", "9500", "P"}, environment);
    EXPECT_EQ(fromOptions.server.value_or(""), QStringLiteral("opthost"));
    EXPECT_EQ(fromOptions.port.value_or(0), 9500);

    // From here the port variable is malformed and the server variable is present but empty. The
    // two are treated differently: the first is an error, the second counts as not set.
    environment.insert(QStringLiteral("LINKOR_PORT"), QStringLiteral("ninety"));
    environment.insert(QStringLiteral("LINKOR_SERVER"), QString());
    try {
        ParseCommandLine({"call", "P"}, environment);
        ADD_FAILURE() << "a port that is not a number was taken";
    } catch (const UsageError& error) {
        // The message has to begin with the variable's name, since the user typed no --port that
        // it could refer to.
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("LINKOR_PORT takes a whole number")))
            << qPrintable(error.Message());
    }
    // The malformed LINKOR_PORT does no harm once --port is given: the variable's value is only
    // judged when it would be used.
    const CliOptions overridden = ParseCommandLine({"call", "--port", "1", "P"}, environment);
    EXPECT_EQ(overridden.port.value_or(0), 1);
    EXPECT_FALSE(overridden.server.has_value()) << "an empty LINKOR_SERVER names no server";
}

TEST(CommandLine, HelpAndVersionWinAndListEveryOption) {
    // In the case with "--port none" the bad port would be a usage error by itself; the --help
    // after it wins. A lone "-h" asks for help, although after "call" the same letter takes a host
    // name.
    const struct {
        QStringList arguments;
        CliOptions::Command command;
    } cases[] = {
        {{"--help"}, CliOptions::Command::Help},
        {{"-h"}, CliOptions::Command::Help},
        {{"-?"}, CliOptions::Command::Help},
        {{"shell", "-?"}, CliOptions::Command::Help},
        {{"help"}, CliOptions::Command::Help},
        {{"shell", "--port", "none", "--help"}, CliOptions::Command::Help},
        {{"--version"}, CliOptions::Command::Version},
        {{"-V"}, CliOptions::Command::Version},
        {{"call", "--version"}, CliOptions::Command::Version},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseCommandLine(c.arguments).command, c.command)
            << qPrintable(c.arguments.join(' '));
    }
    EXPECT_TRUE(VersionText().startsWith(QStringLiteral("linkor ")));
    const QString help = HelpText();
    // Going through the option table ties the help to the parser's own list: an option whose first
    // name is absent from the help fails here.
    for (const CliOption& option : CliOptionTable()) {
        const QString& name = option.names.first();
        EXPECT_TRUE(help.contains(QStringLiteral("--") + name)) << qPrintable(name);
    }
    // Keeps the help readable in a terminal. A longer option description has to be broken over
    // several lines, each of at most 92 characters.
    for (const QString& line : help.split(QLatin1Char('\n'))) {
        EXPECT_LE(line.size(), 92) << qPrintable(line);
    }
}

// Habits from other database clients, and "--" wherever it stands: each
// either does what it says or is refused; none skips the call.
TEST(CommandLine, OtherClientsHabitsAndTheEndOfOptions) {
    // An empty server and port 0 stand for "not given" in this table, matching the value_or
    // defaults below. They cannot be mistaken for real values, because the parser refuses both
    // when they are typed. The first "--" after the procedure is dropped wherever it stands and a
    // second one is kept: "a -- --" gives "a" and "--". Brackets around an IPv6 host are taken
    // off.
    const struct {
        QStringList arguments;
        const char* server;
        int port;
        QStringList params;
    } calls[] = {
        {{"call", "-h", "127.0.0.1", "-p", "9300", "P", "x"}, "127.0.0.1", 9300, {"x"}},
        {{"call", "P", "--", "-x"}, "", 0, {"-x"}},
        {{"call", "P", "a", "--", "--"}, "", 0, {"a", "--"}},
        {{"call", "-h", "db", "P", "-h"}, "db", 0, {"-h"}},
        {{"call", "--server", "[::1]", "P"}, "::1", 0, {}},
    };
    for (const auto& c : calls) {
        const CliOptions options = ParseCommandLine(c.arguments);
        // Checking the command as well catches a "-h" that was taken for help, which would end
        // without making the call.
        EXPECT_EQ(options.command, CliOptions::Command::Call) << qPrintable(c.arguments.join(' '));
        EXPECT_EQ(options.procedure, QStringLiteral("P")) << qPrintable(c.arguments.join(' '));
        EXPECT_EQ(options.server.value_or(""), QString::fromLatin1(c.server))
            << qPrintable(c.arguments.join(' '));
        EXPECT_EQ(options.port.value_or(0), c.port) << qPrintable(c.arguments.join(' '));
        EXPECT_EQ(options.params, c.params) << qPrintable(c.arguments.join(' '));
    }
    // Help or version together with a procedure is refused, as printing text and ending normally
    // would look like a call that had been made. Without a procedure, "call --help" is accepted.
    // For a host with a port attached, the message spells out the two options to write instead.
    const struct {
        QStringList arguments;
        const char* says;
    } refused[] = {
        {{"call", "-h"}, "Missing value after '-h'"},
        {{"call", "--help", "P"}, "--help prints text and makes no call"},
        {{"call", "-?", "P"}, "--help prints text and makes no call"},
        {{"call", "--version", "P", "x"}, "--version prints text and makes no call"},
        {{"call", "--server", "127.0.0.1:22900", "P"}, "write --server 127.0.0.1 --port 22900"},
    };
    for (const auto& c : refused) {
        ExpectRefused(c.arguments, c.says);
    }
}

// A bare IPv6 address is full of colons, so without brackets the port could not be told from its
// last group. A host that already has brackets must not get a second pair, and a zone such as
// "%lo" stays inside them.
TEST(ConnectFailure, AddressesAreBracketedOnlyWhenBareIpv6) {
    const struct {
        const char* host;
        const char* shown;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1:9200"},
        {"::1", "[::1]:9200"},
        {"[::1]", "[::1]:9200"},
        {"fe80::1%lo", "[fe80::1%lo]:9200"},
        {"db.example.org", "db.example.org:9200"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ServerAddress(QString::fromLatin1(c.host), 9200), QString::fromLatin1(c.shown));
    }
    // The hint is picked by searching the error's text, which may span several lines: the telling
    // words stand in the second line here.
    EXPECT_TRUE(
        TlsHint(QStringLiteral("Error encountered.\r\nFunction was: connection lost"), false, false)
            .contains(QStringLiteral("--tls")));
    EXPECT_TRUE(TlsHint(QStringLiteral("the server's certificate is not trusted (x)"), true, false)
                    .contains(QStringLiteral("--tls-ca FILE")));
    // The flags are the same as for the lost connection above, so it is the text alone that makes
    // the difference: a refused connection says nothing about TLS.
    EXPECT_TRUE(TlsHint(QStringLiteral("WSAECONNREFUSED"), false, false).isEmpty());
}

TEST(ParamLimit, ValuesLongerThanTheWireCarriesAreNamed) {
    // The two strings straddle the limit: the longest value that may be sent and one character
    // more. The expected texts below spell out 999 and 1000, so a change of LongestWireValue has
    // to be carried over to them.
    const QString longest(LongestWireValue, QLatin1Char('x'));
    const QString tooLong = longest + QLatin1Char('x');
    // The limit holds for each subscript and each value by itself, not for their sum: the last
    // list carries two values of 999 characters and passes. For a list the message tells whether a
    // value or a subscript is too long.
    const struct {
        const char* param;
        QString value;
        const char* says;  // empty: it can be sent
    } cases[] = {
        {"literal", longest, ""},
        {"literal", tooLong, "Parameter 3 is 1000 characters long"},
        {"reference", tooLong, "Parameter 3 is 1000"},
        {"stream", tooLong, "Parameter 3 is 1000"},
        {"list", QStringLiteral("[[\"1\",\"%1\"]]").arg(tooLong),
         "The value of subscript \"1\" of parameter 3 is 1000"},
        {"list", QStringLiteral("[[\"%1\",\"v\"]]").arg(tooLong), "A subscript of parameter 3"},
        {"list", QStringLiteral("[[\"1\",\"%1\"],[\"2\",\"%1\"]]").arg(longest), ""},
    };
    for (const auto& c : cases) {
        TParams params;
        // The value goes through the same parser as a typed parameter, so the length check sees
        // the record as a real call would fill it.
        ApplyParam(QString::fromLatin1(c.param) + QLatin1Char(':') + c.value, *params[3], {});
        const QString problem = ParamLengthProblem(3, *params[3]);
        if (*c.says == 0) {
            EXPECT_TRUE(problem.isEmpty()) << c.param << ": " << qPrintable(problem);
            continue;
        }
        EXPECT_TRUE(problem.contains(QString::fromLatin1(c.says))) << qPrintable(problem);
        // Whatever is too long, the message also gives the limit and shows the list form, in which
        // a long text can be sent in pieces.
        EXPECT_TRUE(problem.contains(QStringLiteral("at most 999"))) << qPrintable(problem);
        EXPECT_TRUE(problem.contains(QStringLiteral("list:[["))) << qPrintable(problem);
    }
    EXPECT_TRUE(HelpText().contains(QStringLiteral("at most 999 characters")));
}

TEST(ParamSyntax, EveryForm) {
    QTemporaryDir dir;
    const QString file = dir.filePath("value.txt");
    {
        // The inner block closes the file when it ends, so the buffered text is written out before
        // ApplyParam reads it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("from a file");
    }
    const QString json = dir.filePath("list.json");
    {
        QFile out(json);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The second subscript is a JSON number on purpose: it has to be found below under the
        // string "2".
        out.write(R"([["1","one"],[2,"two"]])");
    }
    const struct {
        QString text;
        TParamType type;
        QString value;
    } cases[] = {
        {"Hello", TParamType::literal, "Hello"},
        {"literal:Hi there", TParamType::literal, "Hi there"},
        {"reference:^TMP(1)", TParamType::reference, "^TMP(1)"},
        {"stream:abc", TParamType::stream, "abc"},
        {"empty:", TParamType::empty, ""},
        {"http://example", TParamType::literal, "http://example"},
        {"literal:@" + file, TParamType::literal, "from a file"},
        {"@" + file, TParamType::literal, "from a file"},
        {"literal:@@home", TParamType::literal, "@home"},
        {"", TParamType::literal, ""},
    };
    for (const auto& c : cases) {
        TParamRecord record;
        ApplyParam(c.text, record);
        EXPECT_EQ(record.PType(), c.type) << qPrintable(c.text);
        EXPECT_EQ(record.Value(), c.value) << qPrintable(c.text);
    }
    // Each pair is a subscript and its value. The value may be empty, as for "b", whereas an empty
    // subscript is refused.
    TParamRecord list;
    ApplyParam(QStringLiteral(R"(list:[["a","x"],["b",""]])"), list);
    EXPECT_EQ(list.PType(), TParamType::list);
    EXPECT_EQ(list.Mult()->Size(), 2);
    EXPECT_EQ(list.Mult()->GetFMultiple("a"), QStringLiteral("x"));
    // The "@" form works for the array types too: the file then holds the JSON text itself.
    TParamRecord global;
    ApplyParam("global:@" + json, global);
    EXPECT_EQ(global.PType(), TParamType::global);
    EXPECT_EQ(global.Mult()->GetFMultiple("2"), QStringLiteral("two"));
}

TEST(ParamSyntax, MalformedFormsAreRefused) {
    // In turn: an object instead of an array, an element that is no pair, a pair without its
    // value, an empty subscript, a nested array as value, broken JSON, text after "empty:" and a
    // file that cannot be read.
    for (const QString& text :
         {QStringLiteral("list:{}"), QStringLiteral("list:[1]"), QStringLiteral("list:[[1]]"),
          QStringLiteral("list:[[\"\",\"v\"]]"), QStringLiteral("global:[[\"a\",[]]]"),
          QStringLiteral("list:[oops"), QStringLiteral("empty:x"),
          QStringLiteral("literal:@/no/such/file")}) {
        TParamRecord record;
        // Even the unreadable file has to surface as UsageError, so a caller needs only one
        // handler for a bad parameter.
        EXPECT_THROW(ApplyParam(text, record), UsageError) << qPrintable(text);
    }
}

TEST(TerminalText, ControlsOtherThanTabAndLineBreaksAreShownEscaped) {
    // A carriage return, alone or before a line feed, becomes one line feed; left as it is, it
    // would let later text overwrite the line. U+009B is escaped because some terminals take it as
    // the start of a control sequence, just like ESC and "[". Printable characters beyond ASCII
    // pass unchanged. The text with a NUL needs QStringLiteral, as a conversion from a plain C
    // string would stop there.
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {"plain text", "plain text"},
        {"a\tb\nc", "a\tb\nc"},
        {"one\r\ntwo\rthree", "one\ntwo\nthree"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {QStringLiteral("nul\u0000del\u007f"), "nul\\x00del\\x7f"},
        {QStringLiteral("csi\u009b"
                        "2J"),
         "csi\\x9b2J"},
        {QStringLiteral("\u00e9t\u00e9 \u203a"), QStringLiteral("\u00e9t\u00e9 \u203a")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeControls(c.text), c.shown) << qPrintable(c.shown);
    }
}

TEST(ProcedureNameHint, OnlyWhenTheNameLooksCutAtABlank) {
    // The name is guessed from the leading run of upper-case words, which must be at least two. In
    // "ECHO hello WORLD" the run ends after ECHO, so there is no hint, and digits as in "123" do
    // not extend it. A first word that already holds blanks was quoted properly. Words after the
    // run are quoted again where they need it, as "two words" is.
    const struct {
        QStringList words;
        QString meant;  // empty: no hint
    } cases[] = {
        {{"ZQR", "EXAMPLE", "ECHO", "STRING", "Hello"}, R"("ZQR EXAMPLE ECHO STRING" Hello)"},
        {{"ZQR", "EXAMPLE", "two words", "x"}, R"("ZQR EXAMPLE" "two words" x)"},
        {{"MY", "PROC"}, R"("MY PROC")"},
        {{"ZQR EXAMPLE ECHO STRING", "HELLO"}, ""},
        {{"ECHO", "hello", "WORLD"}, ""},
        {{"ECHO"}, ""},
        {{"ECHO", "123"}, ""},
    };
    for (const auto& c : cases) {
        const QString hint = ProcedureNameHint(c.words);
        if (c.meant.isEmpty()) {
            EXPECT_TRUE(hint.isEmpty()) << qPrintable(hint);
        } else {
            // The whole text is compared, so the suggested line can be copied as it stands, quotes
            // included.
            EXPECT_EQ(hint, "hint: procedure names with blanks must be quoted, as in: " + c.meant);
        }
    }
}

TEST(ShellHistory, NeverKeepsALineThatHoldsCodes) {
    // Keeps judges a line without touching a file, so no path is needed. The list holds the codes
    // to look for; they match regardless of case, so "demover1!" is found as well.
    const ShellHistory history(QString(), {"DEMO1", "DEMOVER1!", "ab"});
    // Some procedures bar the line by name alone, in upper or lower case, whatever their
    // parameters are. A semicolon does not always do so: the list value "a;b c" is kept, but the
    // bare word ACCESS;VERIFY is not. A leading blank keeps a line out, as in common shells.
    const struct {
        QString line;
        bool kept;
    } cases[] = {
        {R"("ZQR EXAMPLE ECHO STRING" Hello)", true},
        {R"("MY PROC" 'list:[["1","a;b c"]]')", true},
        {R"("KMV AV CODE" x)", false},
        {R"("kmv cvc" old new new)", false},
        {R"("KMV IAM BIND USER" secret)", false},
        {R"("ZQR EXAMPLE ECHO STRING" demover1!)", false},
        {R"("ZQR EXAMPLE ECHO STRING" DEMO1)", false},
        {R"(ECHO ab)", true},  // too short to be taken for a code
        {R"("ZQR EXAMPLE ECHO STRING" ACCESS;VERIFY)", false},
        {R"("ZQR EXAMPLE ECHO STRING" 'unterminated x;y)", false},
        {R"( "ZQR EXAMPLE ECHO STRING" Hello)", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(history.Keeps(c.line), c.kept) << qPrintable(c.line);
    }
    QProcessEnvironment environment;
    environment.insert("HOME", "/home/u");
    EXPECT_EQ(ShellHistory::DefaultPath(environment),
              QStringLiteral("/home/u/.local/state/linkor/history"));
    // A relative XDG_STATE_HOME is ignored, as the XDG rules ask; otherwise the history would land
    // in a different place for each working directory.
    environment.insert("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(ShellHistory::DefaultPath(environment),
              QStringLiteral("/home/u/.local/state/linkor/history"));
    environment.insert("XDG_STATE_HOME", "/state");
    EXPECT_EQ(ShellHistory::DefaultPath(environment), QStringLiteral("/state/linkor/history"));
    // With neither variable set there is no sensible place, and an empty path says so.
    EXPECT_TRUE(ShellHistory::DefaultPath({}).isEmpty());
}

TEST(ShellHistory, LoadKeepsTheLatestEntriesAndCutsAnOverlongFile) {
    QTemporaryDir dir;
    // The "linkor" directory does not exist yet, so the first Append has to create it.
    const QString path = dir.filePath("linkor/history");
    ShellHistory history(path, {});
    // More than twice the limit, so the file is overlong by the time it is loaded. With a limit of
    // N the entries run from 0 to 2N+4, and the latest N are N+5 to 2N+4.
    const qsizetype written = 2 * ShellHistory::MaxEntries + 5;
    for (qsizetype i = 0; i < written; ++i) {
        ASSERT_TRUE(history.Append(QStringLiteral("ECHO %1").arg(i)));
    }
    // A line that is not to be kept still gives true, since leaving it out is no write error. The
    // check of the last entry below proves that it was not stored.
    EXPECT_TRUE(history.Append(QStringLiteral(" ECHO hidden")));
    const QStringList loaded = history.Load();
    ASSERT_EQ(loaded.size(), ShellHistory::MaxEntries);
    EXPECT_EQ(loaded.last(), QStringLiteral("ECHO %1").arg(written - 1));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Load has also shortened the file itself, not just its result: one line feed is left for each
    // entry kept.
    EXPECT_EQ(file.readAll().count('\n'), ShellHistory::MaxEntries);
#ifndef _WIN32  // Windows: the profile's access list keeps others out, not mode bits
    // The history is for its owner only, so neither the group nor others may have the read bit.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
#endif
}

TEST(ShellWords, SplitAsAShellDoes) {
    // Pieces that touch form one word, so 'it''s' gives "its" and x"y z"w gives "xy zw". Within
    // double quotes a backslash escapes a quote but stays before an "n"; within single quotes it
    // is an ordinary character. A pair of quotes with nothing inside is still a word, while an
    // empty line has none.
    const struct {
        QString line;
        QStringList words;
    } cases[] = {
        {R"("ZQR EXAMPLE ECHO STRING" Hello)", {"ZQR EXAMPLE ECHO STRING", "Hello"}},
        {"  a   b  ", {"a", "b"}},
        {R"('it''s' "say \"hi\"" a\ b)", {"its", "say \"hi\"", "a b"}},
        {R"("a\nb" 'c\d')", {"a\\nb", "c\\d"}},
        {R"(x"y z"w)", {"xy zw"}},
        {R"("")", {""}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitShellWords(c.line), c.words) << qPrintable(c.line);
    }
    // An open quote or a backslash at the very end leaves the last word undecided. The line is
    // refused, so no half-read command is run.
    for (const QString& line :
         {QStringLiteral("'open"), QStringLiteral("\"open"), QStringLiteral("end\\")}) {
        EXPECT_THROW(SplitShellWords(line), UsageError) << qPrintable(line);
    }
}

}  // namespace
