/*
 * Decides from the bare argument list whether help is wanted, and builds the help text from an
 * introduction, an entry for each phrase setting and a closing part. The entries come from the
 * same setting objects that ReadSamplePhrases uses, so the option and value names shown are those
 * that are read.
 */
#include "linkor/sample/SampleHelp.h"

#include "linkor/base/MFunStr.h"
#include "linkor/sample/SamplePhrases.h"
#include "linkor/sample/SampleText.h"

bool WantsSampleHelp(const QStringList& arguments) {
    // Starts at 1 to pass over the program's name. Only a whole argument matches, at whatever
    // position, so "--help=x" does not count.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--help") || arguments[i] == QStringLiteral("-h")) {
            return true;
        }
    }
    return false;
}

QString SampleHelpText() {
    // Translated at the time of the call, so a translator has to be installed first, as main does.
    QString text = SampleText::tr(
        "Usage: QvnSample1 [OPTION...]\n"
        "\n"
        "Opens the window \"Ravelmark Sample1\": sign on to an authenticating server, take\n"
        "a visitor token from it, sign on to a remote server with a key phrase and that\n"
        "token, and echo a phrase through the remote server.\n"
        "\n"
        "Options:\n");
    for (const SamplePhraseSetting* setting :
         {&TCPIPKeyPhraseSetting(), &M2MKeyPhraseSetting(), &HTTPSecurityPhraseSetting()}) {
        // The button's caption is looked up in the "TForm1" context, the one it is marked with in
        // its setting. For the first setting, untranslated, this gives "--tcpip-key-phrase=PHRASE"
        // and the machine setting "TCPIPKeyPhrase".
        text += SampleText::tr("  %1=PHRASE\n      the %2 of \"%3\" (machine setting \"%4\")\n")
                    .arg(QString::fromLatin1(setting->option), SampleText::tr(setting->title),
                         QCoreApplication::translate("TForm1", setting->button),
                         QString::fromLatin1(setting->valueName));
    }
    // One arg call fills all four places in a single pass, so a "%" sequence inside a key or path
    // is not taken for a place. A translation has to keep %1 to %4 with their meanings.
    text += SampleText::tr(
                "  --shared-context\n"
                "      take part in the desktop's shared user context: a user signed on\n"
                "      there signs on here without codes\n"
                "  -h, --help\n      print this and exit\n"
                "Qt's own options (-platform, -display, ...) apply too.\n"
                "\n"
                "The phrases are machine settings under HKEY_LOCAL_MACHINE\\%1, kept in the\n"
                "machine tree %2/HKEY_LOCAL_MACHINE.ini (%3 moves it; %4 moves the user's and\n"
                "the machine's trees together). An option takes the place of its setting, but\n"
                "anyone on the machine can read a command line: prefer the settings.\n"
                "\n"
                "Example, against the demo servers of scripts/demo.sh:\n"
                "  QvnSample1 --tcpip-key-phrase='Owls over Rome'\n"
                "then type 127.0.0.1 and 9300 as the authenticating server and port, and\n"
                "press \"TCP/IP Connect\".\n")
                .arg(SampleSettingsKey, QString::fromLatin1(SystemRegistryDirectory),
                     QString::fromLatin1(MachineRegistryDirectoryVariable),
                     QString::fromLatin1(RegistryDirectoryVariable));
    return text;
}
