/*
 * Turns texts into stored or searchable forms. Codes go through argon2id with the shared costs
 * below, either under the caller's salt, giving equal keys for equal texts, or under a fresh salt
 * embedded in the result, which Verify reads back. Tokens get a plain SHA-256 digest.
 */
#include "linkor/server/CodeHash.h"

#include <argon2.h>

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <vector>

namespace {

// The second of the recommended argon2id settings: 19 MiB, two passes.
constexpr std::uint32_t TimeCost = 2;
constexpr std::uint32_t MemoryCostKiB = 19456;
constexpr std::uint32_t Lanes = 1;
constexpr std::size_t KeyBytes = 32;

}  // namespace

namespace CodeHash {

QByteArray RandomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

// The key depends on the cost constants and the salt as well as the text, so changing any of them
// makes stored keys unfindable. Its 32 bytes become 64 hexadecimal digits.
QString LookupKey(const QString& text, const QByteArray& databaseSalt) {
    const QByteArray secret = text.toUtf8();
    QByteArray key(KeyBytes, Qt::Uninitialized);
    const int rc =
        argon2id_hash_raw(TimeCost, MemoryCostKiB, Lanes, secret.constData(),
                          static_cast<std::size_t>(secret.size()), databaseSalt.constData(),
                          static_cast<std::size_t>(databaseSalt.size()), key.data(), KeyBytes);
    if (rc != ARGON2_OK) {
        return QString();
    }
    return QString::fromLatin1(key.toHex());
}

QString Hash(const QString& text) {
    const QByteArray secret = text.toUtf8();
    const QByteArray salt = RandomBytes(SaltBytes);
    // The length includes the terminating zero, where fromLatin1 stops reading.
    const std::size_t length =
        argon2_encodedlen(TimeCost, MemoryCostKiB, Lanes, SaltBytes, KeyBytes, Argon2_id);
    std::vector<char> encoded(length);
    const int rc = argon2id_hash_encoded(TimeCost, MemoryCostKiB, Lanes, secret.constData(),
                                         static_cast<std::size_t>(secret.size()), salt.constData(),
                                         SaltBytes, KeyBytes, encoded.data(), length);
    if (rc != ARGON2_OK) {
        return QString();
    }
    return QString::fromLatin1(encoded.data());
}

bool Verify(const QString& encoded, const QString& text) {
    // Hash returns empty on failure, so such a stored value matches no text.
    if (encoded.isEmpty()) {
        return false;
    }
    // Costs and salt come from the encoded text, so hashes made under other cost constants still
    // verify.
    const QByteArray hash = encoded.toLatin1();
    const QByteArray secret = text.toUtf8();
    return argon2id_verify(hash.constData(), secret.constData(),
                           static_cast<std::size_t>(secret.size())) == ARGON2_OK;
}

QString TokenDigest(const QString& token) {
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

}  // namespace CodeHash
