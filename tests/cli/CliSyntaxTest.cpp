// The command line of linkor: options, the PARAM forms and shell words.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "cli/CommandLine.h"
#include "cli/ParamSyntax.h"
#include "cli/ShellWords.h"
#include "client/Params.h"

namespace {

TEST(CommandLine, CallWithEveryOption) {
    const CliOptions options = ParseCommandLine(
        {"call", "--server", "127.0.0.1", "--port", "9201", "--rpc-version", "2", "--context",
         "ZQR LINKOR EXAMPLE", "--division", "612", "--time-limit", "45", "ECHO", "a", "--b"});
    EXPECT_EQ(options.command, CliOptions::Command::Call);
    EXPECT_EQ(options.server.value_or(""), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(options.port.value_or(0), 9201);
    EXPECT_EQ(options.rpcVersion, QStringLiteral("2"));
    EXPECT_EQ(options.context, QStringLiteral("ZQR LINKOR EXAMPLE"));
    EXPECT_EQ(options.division, QStringLiteral("612"));
    EXPECT_EQ(options.timeLimit.value_or(0), 45);
    EXPECT_EQ(options.procedure, QStringLiteral("ECHO"));
    EXPECT_EQ(options.params, QStringList({"a", "--b"}));
}

TEST(CommandLine, UsageErrorsSayWhatIsWrong) {
    const struct {
        QStringList arguments;
        const char* says;
    } cases[] = {
        {{}, "Name a command"},
        {{"fetch"}, "Unknown command"},
        {{"call"}, "needs the name of a remote procedure"},
        {{"call", "--port"}, "--port needs a value"},
        {{"call", "--port", "0", "P"}, "from 1 to 65535"},
        {{"call", "--port", "x", "P"}, "from 1 to 65535"},
        {{"call", "--colour", "P"}, "Unknown option"},
        {{"call", "--access", "ABC", "P"}, "never taken from the command line"},
        {{"shell", "P"}, "takes no procedure"},
        {{"call", "--rpc-version", "", "P"}, "cannot be empty"},
    };
    for (const auto& c : cases) {
        try {
            ParseCommandLine(c.arguments);
            ADD_FAILURE() << qPrintable(c.arguments.join(' '));
        } catch (const UsageError& error) {
            EXPECT_TRUE(error.Message().contains(QString::fromLatin1(c.says)))
                << qPrintable(error.Message());
        }
    }
    EXPECT_EQ(ParseCommandLine({"--help"}).command, CliOptions::Command::Help);
    EXPECT_EQ(ParseCommandLine({"call", "--help"}).command, CliOptions::Command::Help);
    EXPECT_TRUE(HelpText().contains(QStringLiteral("LINKOR_ACCESS_VERIFY")));
    EXPECT_TRUE(HelpText().contains(QStringLiteral("Examples:")));
}

TEST(ParamSyntax, EveryForm) {
    QTemporaryDir dir;
    const QString file = dir.filePath("value.txt");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("from a file");
    }
    const QString json = dir.filePath("list.json");
    {
        QFile out(json);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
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
    TParamRecord list;
    ApplyParam(QStringLiteral(R"(list:[["a","x"],["b",""]])"), list);
    EXPECT_EQ(list.PType(), TParamType::list);
    EXPECT_EQ(list.Mult()->Size(), 2);
    EXPECT_EQ(list.Mult()->GetFMultiple("a"), QStringLiteral("x"));
    TParamRecord global;
    ApplyParam("global:@" + json, global);
    EXPECT_EQ(global.PType(), TParamType::global);
    EXPECT_EQ(global.Mult()->GetFMultiple("2"), QStringLiteral("two"));
}

TEST(ParamSyntax, MalformedFormsAreRefused) {
    for (const QString& text :
         {QStringLiteral("list:{}"), QStringLiteral("list:[1]"), QStringLiteral("list:[[1]]"),
          QStringLiteral("list:[[\"\",\"v\"]]"), QStringLiteral("global:[[\"a\",[]]]"),
          QStringLiteral("list:[oops"), QStringLiteral("empty:x"),
          QStringLiteral("literal:@/no/such/file")}) {
        TParamRecord record;
        EXPECT_THROW(ApplyParam(text, record), UsageError) << qPrintable(text);
    }
}

TEST(ShellWords, SplitAsAShellDoes) {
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
    for (const QString& line :
         {QStringLiteral("'open"), QStringLiteral("\"open"), QStringLiteral("end\\")}) {
        EXPECT_THROW(SplitShellWords(line), UsageError) << qPrintable(line);
    }
}

}  // namespace
