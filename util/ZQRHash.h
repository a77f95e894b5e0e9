#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

// The substitution table that client and server share: 20 rows, each an
// ordering of the same 94 printable characters (space to tilde, caret left out).
inline constexpr int CipherRowCount = 20;
inline constexpr int CipherRowLength = 94;
using CipherRows = std::array<QString, CipherRowCount>;

// The machine setting that names a table file, for a deployment whose server
// holds a table other than the built-in one.
inline const QString CipherTableKey = QStringLiteral("Software\\Mervo\\Linkor");
inline const QString CipherTableValue = QStringLiteral("CipherTableFile");

// Parses a table file: exactly 20 lines of 94 characters, each a permutation of
// the 94. Throws Exception naming what is wrong.
CipherRows ParseCipherTable(const QByteArray& fileText);

const CipherRows& BuiltInCipherTable();

// The table in use: the built-in one, or the file the machine setting names.
// Throws Exception when the named file cannot be read or is not a valid table.
const CipherRows& CipherTable();

// Makes the next CipherTable() read the machine setting again.
void ReloadCipherTable();

// Uses the given table from now on (the server's own option).
void UseCipherTable(const CipherRows& rows);

QString Encipher(const QString& Text);

// The plain form of an enciphered text; empty text when Text is not one.
QString Decipher(const QString& Text);

// As Decipher, but tells a malformed text apart from an enciphered empty one.
std::optional<QString> TryDecipher(const QString& Text);
