// linkor's texts for translators: every text it asks for is in the
// translators' file, and a released translation replaces the texts it
// translates while the rest stay the English sources.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include "linkor/base/Params.h"
#include "linkor/cli/CommandLine.h"
#include "linkor/cli/ConnectFailure.h"
#include "linkor/cli/ParamLimit.h"
#include "linkor/cli/ParamSyntax.h"
#include "linkor/cli/ProcedureNameHint.h"
#include "tests/support/TranslatorsFile.h"

namespace {

QString UsageErrorOf(const QStringList& arguments) {
    try {
        ParseCommandLine(arguments);
    } catch (const UsageError& error) {
        return error.Message();
    }
    ADD_FAILURE() << "no usage error for " << qPrintable(arguments.join(QLatin1Char(' ')));
    return {};
}

// The line of the help that starts so.
QString HelpLine(const QString& start) {
    for (const QString& line : HelpText().split(QLatin1Char('\n'))) {
        if (line.startsWith(start)) {
            return line;
        }
    }
    return {};
}

// Texts of every kind: the help with its option lines, usage errors, the
// parameter forms' errors, connect failures and hints.
QStringList SomeOfEveryKind() {
    QStringList texts{HelpText()};
    for (const QStringList& arguments : std::initializer_list<QStringList>{
             {},
             {"frobnicate"},
             {"call"},
             {"call", "--port", "0", "P"},
             {"call", "--server", "db:9300", "P"},
             {"call", "--nosuch", "P"},
             {"call", "--access=x", "P"},
             {"call", "--help", "P"},
             {"shell", "P"},
             {"call", "--ssh", "telnet", "P"},
         }) {
        texts << UsageErrorOf(arguments);
    }
    for (const char* param : {"empty:x", "list:{}", "list:[[\"\",\"v\"]]", "@/nonexistent"}) {
        TParamRecord record;
        try {
            ApplyParam(QString::fromUtf8(param), record);
        } catch (const UsageError& error) {
            texts << error.Message();
        }
    }
    TParamRecord tooLong;
    tooLong.SetValue(QString(1000, QLatin1Char('x')));
    tooLong.SetPType(TParamType::literal);
    texts << ParamLengthProblem(0, tooLong)
          << ConnectFailureText(QStringLiteral("LINKORSERVER"), 9300, QStringLiteral("refused"),
                                false)
          << TlsHint(QStringLiteral("connection lost"), false, false)
          << ProcedureNameHint({"ZQR", "EXAMPLE", "x"});
    return texts;
}

TEST(CommandLineTexts, EveryTextAskedForIsInTheTranslatorsFile) {
    const QSet<QString> sources = SourceTexts(LINKOR_SOURCE_TRANSLATION);
    ASSERT_FALSE(sources.isEmpty());
    const QStringList english = SomeOfEveryKind();
    AskedTexts asked;
    ASSERT_TRUE(QCoreApplication::installTranslator(&asked));
    const QStringList throughTranslator = SomeOfEveryKind();
    QCoreApplication::removeTranslator(&asked);
    // Untranslated, a text is its English source byte for byte.
    EXPECT_EQ(throughTranslator, english);
    EXPECT_GE(asked.Asked().size(), 30);
    for (const QString& text : asked.Asked()) {
        // QIODevice's file errors are Qt's.
        if (AskedTexts::QtsOwn(text)) {
            continue;
        }
        // Else lupdate has not been run since the text was written.
        EXPECT_TRUE(text.startsWith(QStringLiteral("linkor\t")) && sources.contains(text))
            << qPrintable(text) << " is missing from translations/linkor_en.ts";
    }
}

TEST(CommandLineTexts, AReleasedTranslationReplacesTheTextsItTranslatesOnly) {
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(LINKOR_CLI_TEST_TRANSLATION)))
        << "cannot load " << LINKOR_CLI_TEST_TRANSLATION;
    const struct {
        const char* what;
        std::function<QString()> text;
        const char* english;
        const char* translated;
    } cases[] = {
        {"a usage error", [] { return UsageErrorOf({}); },
         "Name a command: call or shell (see linkor --help).",
         "Nennen Sie einen Befehl: call oder shell (siehe linkor --help)."},
        {"a usage error with its values",
         [] {
             return UsageErrorOf({"call", "--port", "x", "P"});
         },
         "--port takes a whole number from 1 to 65535, not \"x\".",
         "--port nimmt eine ganze Zahl von 1 bis 65535, nicht \"x\"."},
        // An option's line in the help; the help's other texts stay English.
        {"the help", [] { return HelpLine(QStringLiteral("  -?, --help")); },
         "  -?, --help           this text", "  -?, --help           dieser Text"},
        {"the help's start", [] { return HelpText().section(QLatin1Char('\n'), 0, 0); },
         "Usage:", "Usage:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.text(), QString::fromUtf8(c.english));
        ASSERT_TRUE(QCoreApplication::installTranslator(&german));
        EXPECT_EQ(c.text(), QString::fromUtf8(c.translated));
        QCoreApplication::removeTranslator(&german);
    }
}

}  // namespace
