#pragma once

#include <QString>
#include <QStringList>

// The usual delimiter of the pieces of a stored or returned text.
inline const QString PieceDelimiter = QStringLiteral("^");

// Pieces First to Last (from 1; Last 0 means First) of S, joined by Delim.
QString GetPiece(const QString& S, const QString& Delim, int First, int Last = 0);

// S with each character of FromChars replaced by the one at the same position
// of ToChars.
QString TranslateChars(const QString& S, const QString& FromChars, const QString& ToChars);

// S without carriage returns and line feeds.
QString StripLineBreaks(const QString& S);

inline QString ChooseText(bool Condition, const QString& WhenTrue, const QString& WhenFalse) {
    return Condition ? WhenTrue : WhenFalse;
}

// The two registry roots that the system uses. On Windows they are the real
// registry; elsewhere each is one INI tree under RegistryDirectory().
enum class RegistryRoot { CurrentUser, LocalMachine };

// The environment variable that moves the registry trees, so that tests and
// demos run against a registry of their own.
inline constexpr char RegistryDirectoryVariable[] = "LINKOR_REGISTRY_DIR";

QString RegistryDirectory();

QString ReadRegistryString(RegistryRoot Root, const QString& Key, const QString& Name);
void WriteRegistryString(RegistryRoot Root, const QString& Key, const QString& Name,
                         const QString& Value);
void DeleteRegistryValue(RegistryRoot Root, const QString& Key, const QString& Name);
QString ReadRegistryStringOrDefault(RegistryRoot Root, const QString& Key, const QString& Name,
                                    const QString& Default);
void ReadRegistryValues(RegistryRoot Root, const QString& Key, QStringList& List);
