/*
 * Checks how the sample gets its three phrases and how it judges them. The first test writes
 * machine settings to the registry, reads them through ReadSamplePhrases, then reads again with
 * command-line options that take the place of some of them. The second runs single phrases through
 * SamplePhraseProblem, where an empty answer means the phrase is usable and a problem is matched
 * by its opening words.
 */
#include <gtest/gtest.h>

#include "linkor/base/MFunStr.h"
#include "linkor/sample/SamplePhrases.h"
#include "tests/support/RegistrySandbox.h"

namespace {

TEST(SamplePhrases, MachineSettingsWithCommandLineOptionsInTheirPlace) {
    RegistrySandbox registry;
    WriteRegistryString(RegistryRoot::LocalMachine, SampleSettingsKey,
                        QStringLiteral("TCPIPKeyPhrase"), QStringLiteral("Owls over Rome"));
    WriteRegistryString(RegistryRoot::LocalMachine, SampleSettingsKey,
                        QStringLiteral("M2MKeyPhrase"), QStringLiteral("Rome over Owls"));

    // The list starts with the program's name, as argv does. No HTTP phrase was written above, so
    // that one has to come back empty.
    const SamplePhrases fromSettings = ReadSamplePhrases({QStringLiteral("QvnSample1")});
    EXPECT_EQ(fromSettings.TCPIPKeyPhrase, QStringLiteral("Owls over Rome"));
    EXPECT_EQ(fromSettings.M2MKeyPhrase, QStringLiteral("Rome over Owls"));
    EXPECT_TRUE(fromSettings.HTTPSecurityPhrase.isEmpty());

    // "SSH" is no phrase option and must not disturb the others. The HTTP value holds a "=" of its
    // own, so only the first "=" may split the option: the phrase is "KEY^SECOND=PART", not
    // "KEY^SECOND".
    const SamplePhrases withOptions =
        ReadSamplePhrases({QStringLiteral("QvnSample1"), QStringLiteral("SSH"),
                           QStringLiteral("--m2m-key-phrase=Other phrase"),
                           QStringLiteral("--http-security-phrase=KEY^SECOND=PART")});
    EXPECT_EQ(withOptions.TCPIPKeyPhrase, QStringLiteral("Owls over Rome"));
    EXPECT_EQ(withOptions.M2MKeyPhrase, QStringLiteral("Other phrase"));
    EXPECT_EQ(withOptions.HTTPSecurityPhrase, QStringLiteral("KEY^SECOND=PART"));
}

TEST(SamplePhrases, ProblemsAreNamedForTheUser) {
    const struct {
        const SamplePhraseSetting& setting;
        QString phrase;
        QString problemStart;  // empty: usable
    } cases[] = {
        {TCPIPKeyPhraseSetting(), "Owls over Rome", ""},
        {M2MKeyPhraseSetting(), "Rome over Owls", ""},
        {HTTPSecurityPhraseSetting(), "ROME OVER OWLS^ZQRHDL263-905172_0", ""},
        {TCPIPKeyPhraseSetting(), "",
         "The TCP/IP key phrase is not set, so \"TCP/IP Connect\" connects nowhere. Provision it "
         "as the machine setting \"TCPIPKeyPhrase\" under "
         "HKEY_LOCAL_MACHINE\\Software\\Mervo\\QvnSample1, or start the sample with "
         "--tcpip-key-phrase=PHRASE."},
        {HTTPSecurityPhraseSetting(), "", "The HTTP security phrase is not set"},
        {M2MKeyPhraseSetting(), QString(129, QLatin1Char('x')),
         "The M2M key phrase is longer than 128 characters."},
        {M2MKeyPhraseSetting(), "Rome^Owls", "The M2M key phrase may not hold \"^\""},
        {TCPIPKeyPhraseSetting(), "Owls\nRome", "The TCP/IP key phrase holds a control"},
        {HTTPSecurityPhraseSetting(), "ROME OVER OWLS", "The HTTP security phrase must be"},
        {HTTPSecurityPhraseSetting(), "^SECOND", "The HTTP security phrase must be"},
        {HTTPSecurityPhraseSetting(), "KEY^", "The HTTP security phrase must be"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phrase.toStdString());
        const QString problem = SamplePhraseProblem(c.setting, c.phrase);
        // Every string starts with an empty one, so startsWith would pass for a usable phrase
        // whatever came back. Those cases need this check of their own.
        if (c.problemStart.isEmpty()) {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        } else {
            EXPECT_TRUE(problem.startsWith(c.problemStart)) << problem.toStdString();
        }
    }
}

}  // namespace
