/*
 * Parses textual verifiers once, in the constructor, and later tests a passcode by repeating the
 * key derivation with each stored salt and round count. MakeVerifier writes the same four-part
 * text that the constructor reads, so the two must change together. An object built from no usable
 * entries trusts nothing.
 */
#include "linkor/context/PasscodeTrust.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include "linkor/base/ConstantTime.h"
#include "linkor/base/MFunStr.h"

namespace {

const QString Scheme = QStringLiteral("pbkdf2-sha256");
constexpr int DefaultRounds = 60000;
constexpr int MinRounds = 1000;
constexpr int MaxRounds = 10000000;
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
constexpr qsizetype MaxVerifierLength = 512;

QByteArray Derive(const QString& passcode, const QByteArray& salt, int rounds) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, passcode.toUtf8(), salt,
                                              rounds, HashBytes);
}

}  // namespace

PasscodeTrust::PasscodeTrust(const QStringList& verifiers) {
    for (const QString& text : verifiers) {
        if (text.size() > MaxVerifierLength) {
            continue;
        }
        const QStringList parts = text.trimmed().split(QLatin1Char('$'));
        if (parts.size() != 4 || parts.at(0) != Scheme) {
            continue;
        }
        bool ok = false;
        const int rounds = parts.at(1).toInt(&ok);
        const auto salt = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(),
                                                         QByteArray::AbortOnBase64DecodingErrors);
        const auto hash = QByteArray::fromBase64Encoding(parts.at(3).toLatin1(),
                                                         QByteArray::AbortOnBase64DecodingErrors);
        // The round bounds keep one entry from being too cheap to guess or from slowing every
        // check. The hash must have the 32 bytes that Derive yields, or it could not match.
        if (!ok || rounds < MinRounds || rounds > MaxRounds || !salt || !hash ||
            salt.decoded.isEmpty() || hash.decoded.size() != HashBytes) {
            continue;
        }
        verifiers_.append(Verifier{rounds, salt.decoded, hash.decoded});
    }
}

PasscodeTrust PasscodeTrust::FromSettings() {
    QStringList values;
    ReadRegistryValues(RegistryRoot::LocalMachine, TrustedPasscodesKey, values);
    QStringList verifiers;
    for (const QString& line : values) {
        // Takes all that follows the first equals sign, so later ones, such as base64 padding,
        // stay in the verifier.
        verifiers.append(line.section(QLatin1Char('='), 1));
    }
    return PasscodeTrust(verifiers);
}

QString PasscodeTrust::MakeVerifier(const QString& passcode) {
    QByteArray salt(SaltBytes, '\0');
    // Fills the 16 bytes as four 32-bit words from the system's generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                          SaltBytes / sizeof(quint32));
    return QStringLiteral("%1$%2$%3$%4")
        .arg(Scheme)
        .arg(DefaultRounds)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(Derive(passcode, salt, DefaultRounds).toBase64()));
}

bool PasscodeTrust::Trusts(const QString& passcode) const {
    if (passcode.isEmpty()) {
        return false;
    }
    bool trusted = false;
    for (const Verifier& verifier : verifiers_) {
        // The derivation stands left of the "or" so that it runs for every verifier, even after a
        // match; swapping the operands would let the time tell which entry matched.
        trusted =
            ConstantTimeEquals(Derive(passcode, verifier.salt, verifier.rounds), verifier.hash) ||
            trusted;
    }
    return trusted;
}
