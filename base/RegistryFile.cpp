/*
 * Keeps a tree of keys and named values in one text file, holding nothing in memory between calls.
 * Values and Read load and parse the whole file and search the result. Write and Remove hand a
 * small edit to Change, which loads the tree under a lock, applies the edit and, if something
 * changed, writes the whole tree back. Since only sections and values are parsed, comments and
 * unrecognized lines in a hand-edited file are gone after the next save. Keys pass through
 * NormalizedKey on the way in from callers and from the file, so plain comparison, with letter
 * case significant, finds them.
 */
#include "linkor/base/RegistryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <functional>

namespace {

// A settings tree is small; anything larger is not one of ours.
constexpr qint64 MaxTreeBytes = 16 * 1024 * 1024;
constexpr int LockWaitMs = 5000;

struct Section {
    QString key;
    QList<RegistryFile::Value> values;
};
using Tree = QList<Section>;

// Names may not hold what would end them or start another kind of line;
// values only need their line breaks and the escape character kept apart.
QString Escaped(const QString& text, const QString& special) {
    // A name "a=b" is written as "a\=b", and a name starting with "#" as "\#", so Parse takes
    // neither the inner "=" for the separator nor the line for a comment.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\\') || special.contains(c)) {
            out += QLatin1Char('\\');
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

const QString NameSpecials = QStringLiteral("=[]#;");

// Only the escapes the writer makes are undone; any other backslash stays, so
// a hand-written "C:\Program Files" reads as it looks.
QString Unescaped(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        // A backslash at the very end has nothing to escape and is kept.
        if (c != QLatin1Char('\\') || next.isNull()) {
            out += c;
        } else if (next == QLatin1Char('n')) {
            out += QLatin1Char('\n');
            ++i;
        } else if (next == QLatin1Char('r')) {
            out += QLatin1Char('\r');
            // Skipping the second character keeps it from being read again: "C:\\new" yields one
            // backslash and then a plain "n", not a line break.
            ++i;
        } else if (next == QLatin1Char('\\') || NameSpecials.contains(next)) {
            out += next;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Where the first "=" that is not escaped stands, or -1.
qsizetype SeparatorAt(QStringView line) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('\\')) {
            // Steps over the escaped character, whatever it is. In "a\=b=1" the "=" at 2 is passed
            // over and 4 is returned.
            ++i;
        } else if (line.at(i) == QLatin1Char('=')) {
            return i;
        }
    }
    return -1;
}

// Keys are written with backslashes; a section may also name one with
// slashes (both are key separators here).
Tree Parse(const QString& text) {
    Tree tree;
    // Points into tree, whose elements an append may move, so it is set again right after each
    // append.
    Section* current = nullptr;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) {
            // Drops the end of a CRLF line. A carriage return that belongs to the data is written
            // as "\r" in two characters, so it is not lost here.
            line.chop(1);
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char(';'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString key =
                RegistryFile::NormalizedKey(line.mid(1, line.size() - 2).toString());
            auto found = std::find_if(tree.begin(), tree.end(),
                                      [&](const Section& s) { return s.key == key; });
            if (found == tree.end()) {
                tree.append(Section{key, {}});
                current = &tree.last();
            } else {
                // A section that appears twice continues the first one.
                current = &*found;
            }
            continue;
        }
        const qsizetype at = SeparatorAt(line);
        // Skips lines before the first section and lines without a separator. An empty name is
        // accepted, as the separator may stand at 0.
        if (current == nullptr || at < 0) {
            continue;
        }
        const QString name = Unescaped(line.left(at));
        const QString data = Unescaped(line.mid(at + 1));
        auto existing = std::find_if(current->values.begin(), current->values.end(),
                                     [&](const RegistryFile::Value& v) { return v.name == name; });
        if (existing != current->values.end()) {
            // For a repeated name the last data wins, in the position of the first.
            existing->data = data;
        } else {
            current->values.append({name, data});
        }
    }
    return tree;
}

QString Serialized(const Tree& tree) {
    QString text;
    for (const Section& section : tree) {
        // A key whose last value was removed leaves no header behind, so it stops existing once
        // saved.
        if (section.values.isEmpty()) {
            continue;
        }
        if (!text.isEmpty()) {
            text += QLatin1Char('\n');
        }
        text += QLatin1Char('[') + section.key + QStringLiteral("]\n");
        for (const RegistryFile::Value& value : section.values) {
            text += Escaped(value.name, NameSpecials) + QLatin1Char('=') +
                    Escaped(value.data, QString()) + QLatin1Char('\n');
        }
    }
    return text;
}

Tree Load(const QString& path) {
    QFile file(path);
    // A missing file fails to open and gives an empty tree, from which the first Write starts.
    if (file.size() > MaxTreeBytes || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return Parse(QString::fromUtf8(file.read(MaxTreeBytes)));
}

const Section* FindSection(const Tree& tree, const QString& key) {
    for (const Section& section : tree) {
        if (section.key == key) {
            return &section;
        }
    }
    return nullptr;
}

// Reads, changes and saves the tree under a lock, so that two writers do not
// lose each other's values; the save replaces the file in one rename.
bool Change(const QString& path, QFileDevice::Permissions permissions,
            const std::function<bool(Tree&)>& change) {
    const QFileInfo info(path);
    // The directory comes first, because the lock file is created in it too.
    if (!QDir().mkpath(info.absolutePath())) {
        return false;
    }
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(LockWaitMs)) {
        return false;
    }
    Tree tree = Load(path);
    // The edit found nothing to change: the file is not rewritten, and the call still counts as a
    // success.
    if (!change(tree)) {
        return true;
    }
    QSaveFile save(path);
    if (!save.open(QIODevice::WriteOnly)) {
        return false;
    }
    // An existing file keeps its own permissions, which QSaveFile carries over to the replacement.
    if (!info.exists()) {
        save.setPermissions(permissions);
    }
    save.write(Serialized(tree).toUtf8());
    // Fails if the write before it failed, so that result needs no check of its own.
    return save.commit();
}

}  // namespace

QString RegistryFile::NormalizedKey(const QString& key) {
    QString normal = key;
    normal.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Line breaks go before the ends are trimmed, as one could hide a backslash at either end.
    // "/Software/Demo/" becomes "Software\Demo"; doubled separators inside stay.
    normal.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    while (normal.startsWith(QLatin1Char('\\'))) {
        normal.remove(0, 1);
    }
    while (normal.endsWith(QLatin1Char('\\'))) {
        normal.chop(1);
    }
    return normal;
}

std::optional<QList<RegistryFile::Value>> RegistryFile::Values(const QString& key) const {
    const QString normal = NormalizedKey(key);
    const Tree tree = Load(path_);
    const Section* section = FindSection(tree, normal);
    if (section != nullptr && !section->values.isEmpty()) {
        return section->values;
    }
    // With the trailing backslash, "A\B" is found to exist through "A\B\C" but not through "A\BC".
    // Such a key returns an empty list rather than no list.
    const QString below = normal + QLatin1Char('\\');
    for (const Section& other : tree) {
        if (other.key.startsWith(below) && !other.values.isEmpty()) {
            return QList<Value>();
        }
    }
    return std::nullopt;
}

std::optional<QString> RegistryFile::Read(const QString& key, const QString& name) const {
    const Tree tree = Load(path_);
    const Section* section = FindSection(tree, NormalizedKey(key));
    if (section == nullptr) {
        return std::nullopt;
    }
    for (const Value& value : section->values) {
        if (value.name == name) {
            // A value stored with empty data returns empty text, distinct from the empty optional
            // of a missing one.
            return value.data;
        }
    }
    return std::nullopt;
}

bool RegistryFile::Write(const QString& key, const QString& name, const QString& data,
                         QFileDevice::Permissions permissions) {
    const QString normal = NormalizedKey(key);
    return Change(path_, permissions, [&](Tree& tree) {
        auto section = std::find_if(tree.begin(), tree.end(),
                                    [&](const Section& s) { return s.key == normal; });
        if (section == tree.end()) {
            tree.append(Section{normal, {}});
            // Taken anew, since the append may have invalidated the iterator.
            section = tree.end() - 1;
        }
        for (Value& value : section->values) {
            if (value.name == name) {
                if (value.data == data) {
                    // Writing the same data again leaves the file untouched.
                    return false;
                }
                value.data = data;
                return true;
            }
        }
        section->values.append({name, data});
        return true;
    });
}

bool RegistryFile::Remove(const QString& key, const QString& name,
                          QFileDevice::Permissions permissions) {
    const QString normal = NormalizedKey(key);
    return Change(path_, permissions, [&](Tree& tree) {
        for (Section& section : tree) {
            if (section.key == normal) {
                // Removing an absent value counts 0, so Change saves nothing and reports success.
                return section.values.removeIf([&](const Value& v) { return v.name == name; }) > 0;
            }
        }
        return false;
    });
}
