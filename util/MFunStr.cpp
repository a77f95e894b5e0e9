#include "util/MFunStr.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

// Pieces count from 1, and a Last of 0 means the First piece alone. For "a,b,c" with "," and
// pieces 2 to 3, the first pass drops "a,", the second takes "b" and the third adds "," and "c",
// giving "b,c".
QString GetPiece(const QString& S, const QString& Delim, int First, int Last) {
    if (Last == 0) {
        Last = First;
    }
    QString rest = S;
    QString result;
    int piece = 1;
    do {
        // An empty delimiter is treated as not found, so the whole text is piece 1.
        const qsizetype at = Delim.isEmpty() ? -1 : rest.indexOf(Delim);
        if (piece >= First && piece <= Last) {
            // The delimiter goes in front of each further piece while text is left, so an empty
            // piece in the middle survives: pieces 1 to 3 of "a,,c" give "a,,c".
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

// Each character found in FromChars becomes the one at the same position in ToChars, or is dropped
// when ToChars is too short. "a-b.c" with "-." and "_" gives "a_bc". If FromChars repeats a
// character, its first position counts.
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

// Carriage returns and line feeds are removed wherever they stand and nothing takes their place,
// so two lines are joined directly.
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

namespace {

QString RootName(RegistryRoot root) {
    return root == RegistryRoot::CurrentUser ? QStringLiteral("HKEY_CURRENT_USER")
                                             : QStringLiteral("HKEY_LOCAL_MACHINE");
}

// Opens the tree of a root with the registry key as its current group.
std::unique_ptr<QSettings> OpenKey(RegistryRoot root, const QString& key) {
    QString group = key;
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
#ifdef Q_OS_WIN
    auto settings = std::make_unique<QSettings>(RootName(root) + QLatin1Char('\\') + key,
                                                QSettings::NativeFormat);
#else
    auto settings = std::make_unique<QSettings>(
        QDir(RegistryDirectory()).filePath(RootName(root) + QStringLiteral(".ini")),
        QSettings::IniFormat);
    settings->beginGroup(group);
#endif
    return settings;
}

bool KeyExists(QSettings& settings) {
    return !settings.childKeys().isEmpty() || !settings.childGroups().isEmpty();
}

}  // namespace

QString RegistryDirectory() {
    const QString moved = qEnvironmentVariable(RegistryDirectoryVariable);
    if (!moved.isEmpty()) {
        return moved;
    }
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Linkor/registry"));
}

QString ReadRegistryString(RegistryRoot Root, const QString& Key, const QString& Name) {
    auto settings = OpenKey(Root, Key);
    return settings->value(Name).toString();
}

void WriteRegistryString(RegistryRoot Root, const QString& Key, const QString& Name,
                         const QString& Value) {
    auto settings = OpenKey(Root, Key);
    // A tree that cannot be written is passed over. Asking first matters: a
    // refused change would stay in Qt's shared cache of the tree, and later
    // reads in this process would see a value that was never stored.
    if (!settings->isWritable()) {
        return;
    }
    settings->setValue(Name, Value);
    settings->sync();
}

void DeleteRegistryValue(RegistryRoot Root, const QString& Key, const QString& Name) {
    auto settings = OpenKey(Root, Key);
    if (!settings->isWritable()) {
        return;
    }
    settings->remove(Name);
    settings->sync();
}

// Reading can also write: when the value is missing or empty, the default is stored, so later
// reads find it. The default is returned without being read back.
QString ReadRegistryStringOrDefault(RegistryRoot Root, const QString& Key, const QString& Name,
                                    const QString& Default) {
    const QString stored = ReadRegistryString(Root, Key, Name);
    if (!stored.isEmpty()) {
        return stored;
    }
    WriteRegistryString(Root, Key, Name, Default);
    return Default;
}

void ReadRegistryValues(RegistryRoot Root, const QString& Key, QStringList& List) {
    auto settings = OpenKey(Root, Key);
    if (!KeyExists(*settings)) {
        List.append(QString());
        return;
    }
    for (const QString& name : settings->childKeys()) {
        List.append(name + QLatin1Char('=') + settings->value(name).toString());
    }
}
