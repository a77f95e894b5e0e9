#pragma once

#include <QString>
#include <QStringList>

// The sample's three phrases, provisioned with the deployment: the key
// phrases that "TCP/IP Connect" and "M2M Connect" join to the visitor token,
// and the whole security phrase of "HTTP Connect". Machine settings under
// HKEY_LOCAL_MACHINE\Software\Mervo\QvnSample1; an option on the command line
// takes the place of its setting.
struct SamplePhrases {
    QString TCPIPKeyPhrase;
    QString M2MKeyPhrase;
    QString HTTPSecurityPhrase;
};

inline const QString SampleSettingsKey = QStringLiteral("Software\\Mervo\\QvnSample1");

// One phrase: how the user names it, its machine setting and its option.
struct SamplePhraseSetting {
    const char* title;
    const char* button;
    const char* valueName;
    const char* option;
    QString SamplePhrases::*member;
    bool wholeSecurityPhrase;
};

const SamplePhraseSetting& TCPIPKeyPhraseSetting();
const SamplePhraseSetting& M2MKeyPhraseSetting();
const SamplePhraseSetting& HTTPSecurityPhraseSetting();

// The settings, then the options "--tcpip-key-phrase=", "--m2m-key-phrase=" and
// "--http-security-phrase=" among arguments; other arguments are left alone.
SamplePhrases ReadSamplePhrases(const QStringList& arguments);

// Why the phrase cannot be used (not set, too long, badly formed), for a
// message box; empty when it can.
QString SamplePhraseProblem(const SamplePhraseSetting& setting, const QString& phrase);
