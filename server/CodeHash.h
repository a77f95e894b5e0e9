#pragma once

#include <QByteArray>
#include <QString>

// Hashing of codes, phrases and secrets, and the random values of tokens.
// Human-chosen texts get argon2id (slow, salted); random tokens, which are
// long enough to need no slowing down, get SHA-256 so they can be looked up.
namespace CodeHash {

inline constexpr int SaltBytes = 16;

QByteArray RandomBytes(int count);

// A deterministic argon2id key for texts the server must find by value (an
// access code, a key phrase): salted with the database's own salt. Empty
// when hashing fails (out of memory), which matches nothing.
QString LookupKey(const QString& text, const QByteArray& databaseSalt);

// An argon2id hash in the encoded form, with a fresh salt of its own; empty
// when hashing fails.
QString Hash(const QString& text);

// Whether `text` matches an encoded hash; compares in constant time.
bool Verify(const QString& encoded, const QString& text);

// The SHA-256 digest of a random token, in hexadecimal.
QString TokenDigest(const QString& token);

}  // namespace CodeHash
