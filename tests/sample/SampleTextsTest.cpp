// The sample's texts for translators: every text of its window, its help and
// its phrase problems is in the translators' file, and a released
// translation for the user's language replaces them, in the window and in
// "QvnSample1 --help" alike.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>

#include "linkor/sample/SampleHelp.h"
#include "linkor/sample/fQvnSample1.h"
#include "tests/sample/SampleTesting.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/support/TranslatorsFile.h"

namespace {

// The window's caption and the texts of its labels and buttons.
QStringList WindowTexts() {
    const TForm1 form(ReferencePhrases());
    QStringList texts{form.windowTitle()};
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (const QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
        texts << button->text();
    }
    return texts;
}

TEST(SampleTexts, EveryTextIsTheEnglishSourceOfATranslation) {
    const RegistrySandbox registry;
    const QSet<QString> sources = SourceTexts(LINKOR_SOURCE_TRANSLATION);
    ASSERT_FALSE(sources.isEmpty());
    const QStringList english = WindowTexts();
    AskedTexts brackets(true);
    ASSERT_TRUE(QCoreApplication::installTranslator(&brackets));
    const QStringList translated = WindowTexts();
    const QString help = SampleHelpText();
    const QString problem = SamplePhraseProblem(TCPIPKeyPhraseSetting(), QString());
    QCoreApplication::removeTranslator(&brackets);
    ASSERT_EQ(translated.size(), english.size());
    for (qsizetype i = 0; i < english.size(); ++i) {
        if (!english.at(i).isEmpty()) {
            EXPECT_EQ(translated.at(i), QLatin1Char('[') + english.at(i) + QLatin1Char(']'));
        }
    }
    EXPECT_TRUE(help.startsWith(QStringLiteral("[Usage: QvnSample1"))) << qPrintable(help);
    EXPECT_TRUE(problem.startsWith(QStringLiteral("[The [TCP/IP key phrase] is not set")))
        << qPrintable(problem);
    for (const QString& asked : brackets.Asked()) {
        // Else lupdate has not been run since the text was written.
        EXPECT_TRUE(AskedTexts::QtsOwn(asked) || sources.contains(asked))
            << qPrintable(asked) << " is missing from translations/linkor_en.ts";
    }
}

TEST(SampleTexts, AReleasedTranslationChangesTheWindowAndTheHelp) {
    const RegistrySandbox registry;
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(LINKOR_SAMPLE_TEST_TRANSLATION)))
        << "cannot load " << LINKOR_SAMPLE_TEST_TRANSLATION;
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    {
        const TForm1 form(ReferencePhrases());
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Ravelmark-Beispiel 1"));
        EXPECT_EQ(form.Label5->text(), QStringLiteral("Satz zum Zurücksenden"));
        // Not in the translation: the English source.
        EXPECT_EQ(form.btnEcho->text(), QStringLiteral("Echo"));
    }
    QCoreApplication::removeTranslator(&german);

    QTemporaryDir deployed;
    ASSERT_TRUE(deployed.isValid());
    ASSERT_TRUE(QFile::copy(QStringLiteral(LINKOR_SAMPLE_TEST_TRANSLATION),
                            deployed.filePath(QStringLiteral("linkor_de.qm"))));
    const QString english = SampleHelpText();
    const struct {
        const char* locale;
        bool translated;
    } cases[] = {
#ifndef _WIN32
        // On Windows the language is the user's setting, which a child's
        // environment does not change.
        {"de_DE.UTF-8", true},
#endif
        {"C", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(c.locale));
        environment.remove(QStringLiteral("LANGUAGE"));
        environment.insert(QStringLiteral("LINKOR_TRANSLATIONS_DIR"), deployed.path());
        QProcess sample;
        sample.setProcessEnvironment(environment);
        sample.start(QStringLiteral(QVN_SAMPLE1_PATH), {QStringLiteral("--help")});
        ASSERT_TRUE(sample.waitForFinished(30000));
        EXPECT_EQ(sample.exitCode(), 0) << sample.readAllStandardError().toStdString();
        QString out = QString::fromUtf8(sample.readAllStandardOutput());
        out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));  // Windows' text mode
        if (c.translated) {
            EXPECT_TRUE(
                out.contains(QStringLiteral("the TCP/IP-Schlüsselsatz of \"TCP/IP Connect\"")))
                << qPrintable(out);
        } else {
            EXPECT_EQ(out, english);
        }
    }
}

}  // namespace
