#include <windows.h>

#include "linkor/base/CodePageTable.h"

namespace {

// The Windows number of a code page named by number ("1251"), as
// "windows-1251" or "cp1251", or by one of the usual names of the pages that
// Windows numbers otherwise; 0 when unknown.
UINT CodePageNumber(const QString& name) {
    QString n = name.trimmed().toLower();
    for (const QString& prefix : {QStringLiteral("windows-"), QStringLiteral("cp")}) {
        if (n.startsWith(prefix)) {
            n = n.mid(prefix.size());
            break;
        }
    }
    bool isNumber = false;
    const uint number = n.toUInt(&isNumber);
    if (isNumber) {
        return number;
    }
    if (n.startsWith(QStringLiteral("iso-8859-"))) {
        const uint part = n.mid(9).toUInt(&isNumber);
        return isNumber && part >= 1 && part <= 15 ? 28590 + part : 0;
    }
    if (n == u"koi8-r") {
        return 20866;
    }
    if (n == u"koi8-u") {
        return 21866;
    }
    return 0;
}

}  // namespace

bool SingleByteTable(const QString& name, char16_t (&table)[256]) {
    const UINT page = CodePageNumber(name);
    if (page == 0 || !IsValidCodePage(page)) {
        return false;
    }
    for (int byte = 0; byte < 256; ++byte) {
        const char raw = static_cast<char>(byte);
        wchar_t wide[2] = {};
        const int written = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &raw, 1, wide, 2);
        table[byte] = written == 1 ? static_cast<char16_t>(wide[0]) : char16_t{0xFFFD};
    }
    return true;
}
