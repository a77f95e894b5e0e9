/*
 * Builds a throwaway PKI by running a shell script in a temporary directory, and writes the
 * registry values that point a token client at a service. Constructing a TestPki blocks until the
 * script ends; a failure is kept as text instead of thrown, so a test checks Valid() before it
 * uses a path. ProvisionTokenClient needs no TestPki: it takes plain paths, puts the address and
 * CA file under the machine root and the client's certificate and key under the user root.
 */
#include "tests/token/TestPki.h"

#include <QFile>
#include <QProcess>

#include "linkor/base/MFunStr.h"
#include "linkor/token/TokenServiceSettings.h"

namespace {

constexpr int ScriptLimitMs = 60000;

}  // namespace

TestPki::TestPki(const QStringList& clientNames) {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("Cannot make a temporary directory.");
        return;
    }
    QProcess script;
    script.start(
        QStringLiteral("bash"),
        QStringList{QStringLiteral(LINKOR_SOURCE_DIR "/scripts/make-demo-pki.sh"), dir_.path()} +
            clientNames);
    // The wait also returns false when bash could not be started, and the exit code means
    // something only after a normal exit, so it is tested last.
    if (!script.waitForFinished(ScriptLimitMs) || script.exitStatus() != QProcess::NormalExit ||
        script.exitCode() != 0) {
        error_ = QStringLiteral("make-demo-pki.sh failed: ") +
                 QString::fromLocal8Bit(script.readAllStandardError());
    }
}

// An unreadable file gives an empty key, not an error; trimming keeps a closing line break out of
// the key's bytes.
QByteArray TestPki::SigningKey() const {
    QFile file(SigningKeyFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

void ProvisionTokenClient(const QString& serviceUrl, const QString& caFile,
                          const QString& certificate, const QString& key) {
    WriteRegistryString(RegistryRoot::LocalMachine, TokenServiceKey::Service,
                        QStringLiteral("Service"), serviceUrl);
    WriteRegistryString(RegistryRoot::LocalMachine, TokenServiceKey::Tls, TokenServiceKey::CAFile,
                        caFile);
    WriteRegistryString(RegistryRoot::CurrentUser, TokenServiceKey::Tls,
                        TokenServiceKey::CertificateFile, certificate);
    WriteRegistryString(RegistryRoot::CurrentUser, TokenServiceKey::Tls, TokenServiceKey::KeyFile,
                        key);
}
