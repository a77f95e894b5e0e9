// The registry routines on Windows: the real registry through Win32, which
// lists a key's values in the order in which they were written (QSettings
// would sort them by name).
#include <windows.h>

#include <string>

#include "linkor/base/MFunStr.h"

namespace {

// Values longer than this are not the system's: reading stops there.
constexpr DWORD MaxValueBytes = 1024 * 1024;
constexpr DWORD MaxNameChars = 16383;

std::wstring Wide(const QString& text) {
    return text.toStdWString();
}

QString RootName(RegistryRoot root) {
    return root == RegistryRoot::CurrentUser ? QStringLiteral("HKEY_CURRENT_USER")
                                             : QStringLiteral("HKEY_LOCAL_MACHINE");
}

// The real root and key path of one key, or the sandbox's.
struct Place {
    HKEY root;
    std::wstring path;
};

Place PlaceOf(RegistryRoot root, const QString& key) {
    const QString sandbox = SandboxRegistryKey();
    if (!sandbox.isEmpty()) {
        return {HKEY_CURRENT_USER,
                Wide(sandbox + QLatin1Char('\\') + RootName(root) + QLatin1Char('\\') + key)};
    }
    return {root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, Wide(key)};
}

// An open key, closed when it goes.
class OpenKey {
  public:
    OpenKey(const Place& place, bool create) {
        const LSTATUS status =
            create ? RegCreateKeyExW(place.root, place.path.c_str(), 0, nullptr, 0,
                                     KEY_READ | KEY_WRITE, nullptr, &key_, nullptr)
                   : RegOpenKeyExW(place.root, place.path.c_str(), 0, KEY_READ, &key_);
        if (status != ERROR_SUCCESS) {
            key_ = nullptr;
        }
    }
    ~OpenKey() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    HKEY Get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

QString FromWide(const wchar_t* text, DWORD bytes) {
    qsizetype chars = static_cast<qsizetype>(bytes / sizeof(wchar_t));
    while (chars > 0 && text[chars - 1] == L'\0') {
        --chars;
    }
    return QString::fromWCharArray(text, chars);
}

}  // namespace

QString SandboxRegistryKey() {
    const QString directory = qEnvironmentVariable(RegistryDirectoryVariable);
    if (directory.isEmpty()) {
        return QString();
    }
    // One key a directory: its path, with the characters a key name cannot
    // hold as a separator replaced.
    QString name = directory;
    for (QChar& c : name) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':')) {
            c = QLatin1Char('_');
        }
    }
    return QStringLiteral("Software\\Mervo\\LinkorSandbox\\") + name;
}

QString ReadRegistryString(RegistryRoot Root, const QString& Key, const QString& Name) {
    const Place place = PlaceOf(Root, Key);
    const std::wstring name = Wide(Name);
    DWORD bytes = 0;
    if (RegGetValueW(place.root, place.path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                     &bytes) != ERROR_SUCCESS ||
        bytes == 0 || bytes > MaxValueBytes) {
        return QString();
    }
    std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
    if (RegGetValueW(place.root, place.path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr,
                     data.data(), &bytes) != ERROR_SUCCESS) {
        return QString();
    }
    return FromWide(data.c_str(), bytes);
}

// A tree the user may not write (HKEY_LOCAL_MACHINE for most users) is passed
// over silently, as the file trees are.
void WriteRegistryString(RegistryRoot Root, const QString& Key, const QString& Name,
                         const QString& Value) {
    const OpenKey key(PlaceOf(Root, Key), true);
    if (key.Get() == nullptr) {
        return;
    }
    const std::wstring name = Wide(Name);
    const std::wstring data = Wide(Value);
    RegSetValueExW(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

void DeleteRegistryValue(RegistryRoot Root, const QString& Key, const QString& Name) {
    const Place place = PlaceOf(Root, Key);
    const std::wstring name = Wide(Name);
    RegDeleteKeyValueW(place.root, place.path.c_str(), name.c_str());
}

void ReadRegistryValues(RegistryRoot Root, const QString& Key, QStringList& List) {
    const OpenKey key(PlaceOf(Root, Key), false);
    if (key.Get() == nullptr) {
        List.append(QString());
        return;
    }
    std::wstring name(MaxNameChars + 1, L'\0');
    std::wstring data;
    for (DWORD index = 0;; ++index) {
        DWORD nameChars = MaxNameChars + 1;
        DWORD type = 0;
        DWORD bytes = 0;
        LSTATUS status = RegEnumValueW(key.Get(), index, name.data(), &nameChars, nullptr, &type,
                                       nullptr, &bytes);
        if (status != ERROR_SUCCESS) {
            break;  // ERROR_NO_MORE_ITEMS, or a key that went away
        }
        if (type != REG_SZ || bytes > MaxValueBytes) {
            continue;
        }
        data.assign(bytes / sizeof(wchar_t) + 1, L'\0');
        nameChars = MaxNameChars + 1;
        status = RegEnumValueW(key.Get(), index, name.data(), &nameChars, nullptr, &type,
                               reinterpret_cast<BYTE*>(data.data()), &bytes);
        if (status != ERROR_SUCCESS) {
            continue;
        }
        List.append(QString::fromWCharArray(name.c_str(), nameChars) + QLatin1Char('=') +
                    FromWide(data.c_str(), bytes));
    }
}
