/*
 * A constant table describes each phrase: its title, button, machine setting, option and the
 * SamplePhrases member that holds it. ReadSamplePhrases walks the table to fill the members and
 * judges nothing; SamplePhraseProblem later tells whether one phrase can be used, with a text for
 * the user if not.
 */
#include "linkor/sample/SamplePhrases.h"

#include "linkor/base/MFunStr.h"
#include "linkor/sample/SampleText.h"

namespace {

// The remote server reads no more than this of a key phrase.
constexpr int MaxKeyPhraseLength = 128;
// A key phrase, "^" and a second part the size of a visitor token.
constexpr int MaxSecurityPhraseLength = 400;

// QT_TRANSLATE_NOOP only marks the texts for translation. They are stored untranslated, because
// these objects are made before main can install a translator, and are looked up when shown.
const SamplePhraseSetting TCPIPSetting{QT_TRANSLATE_NOOP("QvnSample1", "TCP/IP key phrase"),
                                       QT_TRANSLATE_NOOP("TForm1", "TCP/IP Connect"),
                                       "TCPIPKeyPhrase",
                                       "--tcpip-key-phrase",
                                       &SamplePhrases::TCPIPKeyPhrase,
                                       false};
const SamplePhraseSetting M2MSetting{QT_TRANSLATE_NOOP("QvnSample1", "M2M key phrase"),
                                     QT_TRANSLATE_NOOP("TForm1", "M2M Connect"),
                                     "M2MKeyPhrase",
                                     "--m2m-key-phrase",
                                     &SamplePhrases::M2MKeyPhrase,
                                     false};
// The true marks a phrase that brings its own "^" and second part, which changes both the length
// limit and the delimiter rule in SamplePhraseProblem.
const SamplePhraseSetting HTTPSetting{QT_TRANSLATE_NOOP("QvnSample1", "HTTP security phrase"),
                                      QT_TRANSLATE_NOOP("TForm1", "HTTP Connect"),
                                      "HTTPSecurityPhrase",
                                      "--http-security-phrase",
                                      &SamplePhrases::HTTPSecurityPhrase,
                                      true};

// A setting left out here is never read. SampleHelpText names its settings itself, so a new one
// has to be added there too.
const SamplePhraseSetting* const AllSettings[] = {&TCPIPSetting, &M2MSetting, &HTTPSetting};

bool HasControlCharacter(const QString& text) {
    for (const QChar c : text) {
        // This category takes in tabs, line breaks and DEL. Its characters each fit in one QChar,
        // so surrogate pairs need no care.
        if (c.category() == QChar::Other_Control) {
            return true;
        }
    }
    return false;
}

}  // namespace

const SamplePhraseSetting& TCPIPKeyPhraseSetting() {
    return TCPIPSetting;
}

const SamplePhraseSetting& M2MKeyPhraseSetting() {
    return M2MSetting;
}

const SamplePhraseSetting& HTTPSecurityPhraseSetting() {
    return HTTPSetting;
}

SamplePhrases ReadSamplePhrases(const QStringList& arguments) {
    SamplePhrases phrases;
    for (const SamplePhraseSetting* setting : AllSettings) {
        // The machine setting goes in first, so that an option found below replaces it.
        phrases.*(setting->member) = ReadRegistryString(
            RegistryRoot::LocalMachine, SampleSettingsKey, QString::fromLatin1(setting->valueName));
        // With the "=" in the prefix, "--m2m-key-phrase=abc" gives "abc", while the bare option is
        // passed over.
        const QString prefix = QString::fromLatin1(setting->option) + QLatin1Char('=');
        for (const QString& argument : arguments) {
            if (argument.startsWith(prefix)) {
                // The search goes on after a match, so the last of several wins. An option with
                // nothing after "=" empties the phrase even when the machine setting has one.
                phrases.*(setting->member) = argument.mid(prefix.size());
            }
        }
    }
    return phrases;
}

// Returns the first problem found, or an empty string when the phrase can be used.
QString SamplePhraseProblem(const SamplePhraseSetting& setting, const QString& phrase) {
    const QString title = SampleText::tr(setting.title);
    if (phrase.isEmpty()) {
        return SampleText::tr(
                   "The %1 is not set, so \"%2\" connects nowhere. Provision it as the machine "
                   "setting \"%3\" under HKEY_LOCAL_MACHINE\\%4, or start the sample with "
                   "%5=PHRASE.")
            .arg(title, QCoreApplication::translate("TForm1", setting.button),
                 QString::fromLatin1(setting.valueName), SampleSettingsKey,
                 QString::fromLatin1(setting.option));
    }
    const int limit = setting.wholeSecurityPhrase ? MaxSecurityPhraseLength : MaxKeyPhraseLength;
    // Counts UTF-16 units: a plain key phrase of 128 passes, one of 129 does not.
    if (phrase.size() > limit) {
        return SampleText::tr("The %1 is longer than %2 characters.").arg(title).arg(limit);
    }
    if (HasControlCharacter(phrase)) {
        return SampleText::tr("The %1 holds a control character.").arg(title);
    }
    if (!setting.wholeSecurityPhrase && phrase.contains(PieceDelimiter)) {
        return SampleText::tr("The %1 may not hold \"^\": the token is joined to it with \"^\".")
            .arg(title);
    }
    const qsizetype joint = phrase.indexOf(PieceDelimiter);
    // Both sides of the first "^" must hold something: "abc^def" passes with joint 3, while "^def"
    // (0), "abc^" (3, the last place) and "abc" (-1) are refused.
    if (setting.wholeSecurityPhrase && (joint <= 0 || joint == phrase.size() - 1)) {
        return SampleText::tr("The %1 must be a key phrase, \"^\" and a second part.").arg(title);
    }
    return QString();
}
