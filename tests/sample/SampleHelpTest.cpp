// "QvnSample1 --help" prints the options and where the phrases live, and
// opens no window: it works with no display at all.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "linkor/sample/SampleHelp.h"

namespace {

TEST(SampleHelp, HelpIsPrintedWithoutADisplayInsteadOfTheWindow) {
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // A window would need this platform, which has no display to use.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess sample;
        sample.setProcessEnvironment(environment);
        sample.start(QStringLiteral(QVN_SAMPLE1_PATH), {QString::fromLatin1(option)});
        ASSERT_TRUE(sample.waitForFinished(30000));
        EXPECT_EQ(sample.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(sample.exitCode(), 0) << sample.readAllStandardError().toStdString();
        QString out = QString::fromUtf8(sample.readAllStandardOutput());
#ifdef _WIN32
        out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));  // text-mode output
#endif
        EXPECT_EQ(out, SampleHelpText());
        for (const char* text :
             {"--tcpip-key-phrase=PHRASE", "--m2m-key-phrase=PHRASE",
              "--http-security-phrase=PHRASE", "--shared-context", "TCPIPKeyPhrase",
              "HKEY_LOCAL_MACHINE\\Software\\Mervo\\QvnSample1", "LINKOR_MACHINE_REGISTRY_DIR"}) {
            EXPECT_TRUE(out.contains(QString::fromLatin1(text))) << text;
        }
    }
}

TEST(SampleHelp, OnlyTheHelpOptionsAskForIt) {
    EXPECT_TRUE(WantsSampleHelp({"QvnSample1", "--m2m-key-phrase=x", "--help"}));
    EXPECT_FALSE(WantsSampleHelp({"QvnSample1"}));
    EXPECT_FALSE(WantsSampleHelp({"--help"}));  // the program's own name, not an option
    EXPECT_FALSE(WantsSampleHelp({"QvnSample1", "--tcpip-key-phrase=--help"}));
}

}  // namespace
