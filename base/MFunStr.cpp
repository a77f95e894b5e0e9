/*
 * Cuts and filters strings, and on systems other than Windows keeps registry values in files.
 * Single reads, writes and deletes go through TreeFor, which picks one of four files by root, key
 * and name; listing a key layers those files instead. The directories are worked out on each call,
 * so a changed environment variable counts from the next call on. The read with a default rests
 * only on the plain read and write, and so serves every platform.
 */
#include "linkor/base/MFunStr.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <functional>
#include <memory>

#include "linkor/base/RegistryFile.h"

// Eats the text from the front, one piece a turn. A Last of 0 means the piece First alone; any
// other Last below First gives an empty result. With "^" as the delimiter, pieces 2 to 3 of
// "a^b^c" are "b^c", and piece 4 is empty.
QString GetPiece(const QString& S, const QString& Delim, int First, int Last) {
    if (Last == 0) {
        Last = First;
    }
    QString rest = S;
    QString result;
    int piece = 1;
    do {
        // An empty delimiter counts as not found, which makes the whole text piece 1; a search for
        // it would match at 0 and remove nothing.
        const qsizetype at = Delim.isEmpty() ? -1 : rest.indexOf(Delim);
        if (piece >= First && piece <= Last) {
            if (piece > First && !rest.isEmpty()) {
                result += Delim;
            }
            if (at >= 0) {
                result += rest.left(at);
                rest.remove(0, at + Delim.size());
            } else {
                result += rest;
                rest.clear();
            }
        } else if (at >= 0) {
            rest.remove(0, at + Delim.size());
        } else {
            rest.clear();
        }
        // Once the text is used up no later piece adds anything, not even a
        // delimiter; stopping here also bounds a range that ends at INT_MAX.
        if (rest.isEmpty()) {
            break;
        }
        ++piece;
    } while (piece <= Last);
    return result;
}

// The first place of a character in FromChars decides, and a character with no partner in ToChars
// is dropped: "abc" from "ab" to "x" gives "xc".
QString TranslateChars(const QString& S, const QString& FromChars, const QString& ToChars) {
    QString result;
    result.reserve(S.size());
    for (const QChar c : S) {
        const qsizetype at = FromChars.indexOf(c);
        if (at < 0) {
            result += c;
        } else if (at < ToChars.size()) {
            result += ToChars.at(at);
        }
    }
    return result;
}

// Puts nothing in place of a break, so "a", CR, LF, "b" becomes "ab".
QString StripLineBreaks(const QString& S) {
    QString result;
    result.reserve(S.size());
    for (const QChar c : S) {
        if (c != QChar(13) && c != QChar(10)) {
            result += c;
        }
    }
    return result;
}

QString RegistryDirectory() {
    const QString moved = qEnvironmentVariable(RegistryDirectoryVariable);
    if (!moved.isEmpty()) {
        return moved;
    }
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Linkor/registry"));
}

// The machine variable wins, then the user one, then the system directory. Setting only the user
// variable therefore moves both trees into one directory, where UserMachineTree finds no second
// file.
QString MachineRegistryDirectory() {
    const QString machine = qEnvironmentVariable(MachineRegistryDirectoryVariable);
    if (!machine.isEmpty()) {
        return machine;
    }
    const QString moved = qEnvironmentVariable(RegistryDirectoryVariable);
    return moved.isEmpty() ? QString::fromLatin1(SystemRegistryDirectory) : moved;
}

#ifndef Q_OS_WIN

namespace {

// Machine values that each user may set for themselves; every other machine
// value is the same for all users of the computer.
bool UserMayOverride(const QString& key, const QString& name) {
    // Reads, writes, deletes and listings all go by these names, so adding one also moves where
    // its writes land. Letter case counts.
    static const QStringList names = {QStringLiteral("Server"), QStringLiteral("ListenerPort"),
                                      QStringLiteral("ClearParameters"),
                                      QStringLiteral("ClearResults")};
    return RegistryFile::NormalizedKey(key) == QStringLiteral("Software\\Mervo\\Linkor") &&
           names.contains(name);
}

// Machine values that are secrets: kept in a tree of their own that only its
// owner and group may read.
bool IsProtectedValue(const QString& key, const QString& name) {
    // TreeFor and PermissionsFor both ask this, which keeps the choice of file and its permissions
    // in step.
    return RegistryFile::NormalizedKey(key) == QStringLiteral("Software\\Mervo\\Linkor") &&
           (name == QStringLiteral("IdentityBindingSecret") ||
            name == QStringLiteral("IdentityBindingSecretClear"));
}

constexpr QFileDevice::Permissions ProtectedPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;

RegistryFile TreeFile(const QString& directory, const QString& fileName) {
    return RegistryFile(QDir(directory).filePath(fileName));
}

RegistryFile UserTree() {
    return TreeFile(RegistryDirectory(), QStringLiteral("HKEY_CURRENT_USER.ini"));
}

RegistryFile MachineTree() {
    return TreeFile(MachineRegistryDirectory(), QStringLiteral("HKEY_LOCAL_MACHINE.ini"));
}

RegistryFile ProtectedMachineTree() {
    return TreeFile(MachineRegistryDirectory(), QStringLiteral("HKEY_LOCAL_MACHINE.protected.ini"));
}

// The user's own machine values, when the machine tree lives elsewhere.
std::optional<RegistryFile> UserMachineTree() {
    RegistryFile user = TreeFile(RegistryDirectory(), QStringLiteral("HKEY_LOCAL_MACHINE.ini"));
    // When both paths are the same file there is no layer of the user's own, and nullopt keeps
    // callers from reading that file twice.
    if (QFileInfo(user.Path()).absoluteFilePath() ==
        QFileInfo(MachineTree().Path()).absoluteFilePath()) {
        return std::nullopt;
    }
    return user;
}

// The tree that holds (or would hold) one value.
RegistryFile TreeFor(RegistryRoot root, const QString& key, const QString& name) {
    if (root == RegistryRoot::CurrentUser) {
        return UserTree();
    }
    if (IsProtectedValue(key, name)) {
        return ProtectedMachineTree();
    }
    // The user's file is chosen whether or not it holds the value yet, so a write or delete leaves
    // the shared machine tree alone.
    if (UserMayOverride(key, name)) {
        if (std::optional<RegistryFile> user = UserMachineTree()) {
            return *user;
        }
    }
    return MachineTree();
}

QFileDevice::Permissions PermissionsFor(RegistryRoot root, const QString& key,
                                        const QString& name) {
    // The root is tested too: the same key and name under CurrentUser lives in the ordinary user
    // tree and keeps the default permissions.
    return root == RegistryRoot::LocalMachine && IsProtectedValue(key, name)
               ? ProtectedPermissions
               : RegistryFile::DefaultPermissions;
}

}  // namespace

// For a value users may override, the user's own entry wins and the machine's is the fallback. A
// value found nowhere reads as an empty string, which callers cannot tell from a stored empty one.
QString ReadRegistryString(RegistryRoot Root, const QString& Key, const QString& Name) {
    // Any value found here ends the search, even an empty one, so an empty entry of the user's
    // hides the machine's.
    if (std::optional<QString> value = TreeFor(Root, Key, Name).Read(Key, Name)) {
        return *value;
    }
    if (Root == RegistryRoot::LocalMachine && UserMayOverride(Key, Name)) {
        return MachineTree().Read(Key, Name).value_or(QString());
    }
    return QString();
}

void WriteRegistryString(RegistryRoot Root, const QString& Key, const QString& Name,
                         const QString& Value) {
    TreeFor(Root, Key, Name).Write(Key, Name, Value, PermissionsFor(Root, Key, Name));
}

// Removes only the copy in the tree that TreeFor picks: once a user's own "Server" is gone, reads
// find the machine's again.
void DeleteRegistryValue(RegistryRoot Root, const QString& Key, const QString& Name) {
    TreeFor(Root, Key, Name).Remove(Key, Name, PermissionsFor(Root, Key, Name));
}

// Lays the values of `layer` that `allowed` lets through over `values`: a
// value already there keeps its place and takes the layer's data.
void LayerValues(std::optional<QList<RegistryFile::Value> >& values,
                 const std::optional<QList<RegistryFile::Value> >& layer,
                 const std::function<bool(const QString&)>& allowed) {
    if (!layer) {
        return;
    }
    // Done before the filter, so a layer whose values are all refused still leaves an empty list
    // rather than none.
    if (!values) {
        values.emplace();
    }
    for (const RegistryFile::Value& value : *layer) {
        if (!allowed(value.name)) {
            continue;
        }
        auto same = std::find_if(values->begin(), values->end(), [&](const RegistryFile::Value& v) {
            return v.name == value.name;
        });
        if (same != values->end()) {
            same->data = value.data;
        } else {
            values->append(value);
        }
    }
}

// Adds to List without clearing it. The machine tree comes first, then the user's layer, then the
// protected one, each filtered by the test TreeFor uses. With Server=a in the machine tree and
// Server=b in the user's, the result has one entry, Server=b, at the machine entry's place.
void ReadRegistryValues(RegistryRoot Root, const QString& Key, QStringList& List) {
    std::optional<QList<RegistryFile::Value> > values =
        (Root == RegistryRoot::CurrentUser ? UserTree() : MachineTree()).Values(Key);
    if (Root == RegistryRoot::LocalMachine) {
        if (std::optional<RegistryFile> user = UserMachineTree()) {
            LayerValues(values, user->Values(Key),
                        [&](const QString& name) { return UserMayOverride(Key, name); });
        }
        LayerValues(values, ProtectedMachineTree().Values(Key),
                    [&](const QString& name) { return IsProtectedValue(Key, name); });
    }
    // No tree gave a list: a single empty string marks this, whereas an empty list adds nothing.
    if (!values) {
        List.append(QString());
        return;
    }
    for (const RegistryFile::Value& value : *values) {
        List.append(value.name + QLatin1Char('=') + value.data);
    }
}

#endif  // the Windows registry routines are in RegistryWin32.cpp

// A read that may write: an empty stored value counts as missing and is replaced by Default. Once
// "5" has been stored this way, a later call with "7" as its default still returns "5".
QString ReadRegistryStringOrDefault(RegistryRoot Root, const QString& Key, const QString& Name,
                                    const QString& Default) {
    const QString stored = ReadRegistryString(Root, Key, Name);
    if (!stored.isEmpty()) {
        return stored;
    }
    WriteRegistryString(Root, Key, Name, Default);
    return Default;
}
