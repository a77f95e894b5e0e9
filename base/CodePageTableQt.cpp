/*
 * Fills the table by handing Qt's converter one byte at a time, after a bare Windows number has
 * been turned into the name the converter knows.
 */
#include <QStringDecoder>

#include "linkor/base/CodePageTable.h"

namespace {

// Windows names its code pages by number ("1251"); the converters know them
// as "windows-1251".
QByteArray ConverterName(const QString& name) {
    const QString trimmed = name.trimmed();
    bool isNumber = false;
    trimmed.toUInt(&isNumber);
    return (isNumber ? QStringLiteral("windows-") + trimmed : trimmed).toLatin1();
}

}  // namespace

bool SingleByteTable(const QString& name, char16_t (&table)[256]) {
    QStringDecoder decoder(ConverterName(name).constData());
    for (int byte = 0; decoder.isValid() && byte < 256; ++byte) {
        const char raw = static_cast<char>(byte);
        const QString decoded = decoder.decode(QByteArrayView(&raw, 1));
        table[byte] = decoded.size() == 1 ? decoded.at(0).unicode() : char16_t{0xFFFD};
        // Each byte must stand alone: without the reset, a byte the converter holds back as the
        // start of a sequence would join the next one.
        decoder.resetState();
    }
    return decoder.isValid();
}
