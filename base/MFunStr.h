#pragma once

#include "linkor/base/Export.h"

#include <QString>
#include <QStringList>

// The usual delimiter of the pieces of a stored or returned text.
inline const QString PieceDelimiter = QStringLiteral("^");

// Pieces First to Last (from 1; Last 0 means First) of S, joined by Delim.
LINKOR_EXPORT QString GetPiece(const QString& S, const QString& Delim, int First, int Last = 0);

// S with each character of FromChars replaced by the one at the same position
// of ToChars.
LINKOR_EXPORT QString TranslateChars(const QString& S, const QString& FromChars,
                                     const QString& ToChars);

// S without carriage returns and line feeds.
LINKOR_EXPORT QString StripLineBreaks(const QString& S);

inline QString ChooseText(bool Condition, const QString& WhenTrue, const QString& WhenFalse) {
    return Condition ? WhenTrue : WhenFalse;
}

// The two registry roots that the system uses. On Windows they are the real
// registry; with RegistryDirectoryVariable set, both trees lie under a key
// of their own in HKEY_CURRENT_USER (SandboxRegistryKey()), so that tests
// never touch the real ones. Elsewhere HKEY_CURRENT_USER is a tree in the user's
// RegistryDirectory(); HKEY_LOCAL_MACHINE is a tree in the machine-wide
// MachineRegistryDirectory(), over which a tree of the same name in the
// user's directory lays the few machine values a user may set for themselves
// ("Server", "ListenerPort", "ClearParameters", "ClearResults" under
// Software\Mervo\Linkor). The identity-binding secret sits in a tree of its
// own beside the machine tree, written readable by owner and group only.
// Values list in the order in which they were first written.
enum class RegistryRoot { CurrentUser, LocalMachine };

// The environment variable that moves the registry trees (the user's and,
// unless the next one is set, the machine's), so that tests and demos run
// against a registry of their own.
inline constexpr char RegistryDirectoryVariable[] = "LINKOR_REGISTRY_DIR";
// Moves only the machine-wide trees.
inline constexpr char MachineRegistryDirectoryVariable[] = "LINKOR_MACHINE_REGISTRY_DIR";
inline constexpr char SystemRegistryDirectory[] = "/etc/xdg/Linkor/registry";

LINKOR_EXPORT QString RegistryDirectory();
LINKOR_EXPORT QString MachineRegistryDirectory();
#ifdef _WIN32
// The key under HKEY_CURRENT_USER that holds both trees while
// RegistryDirectoryVariable is set (empty otherwise).
LINKOR_EXPORT QString SandboxRegistryKey();
#endif

LINKOR_EXPORT QString ReadRegistryString(RegistryRoot Root, const QString& Key,
                                         const QString& Name);
LINKOR_EXPORT void WriteRegistryString(RegistryRoot Root, const QString& Key, const QString& Name,
                                       const QString& Value);
LINKOR_EXPORT void DeleteRegistryValue(RegistryRoot Root, const QString& Key, const QString& Name);
LINKOR_EXPORT QString ReadRegistryStringOrDefault(RegistryRoot Root, const QString& Key,
                                                  const QString& Name, const QString& Default);
LINKOR_EXPORT void ReadRegistryValues(RegistryRoot Root, const QString& Key, QStringList& List);
