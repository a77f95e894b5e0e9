/*
 * Compares the sizes first, since CRYPTO_memcmp reads the same count from both.
 */
#include "linkor/base/ConstantTime.h"

#include <openssl/crypto.h>

bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b) {
    return a.size() == b.size() &&
           CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}
