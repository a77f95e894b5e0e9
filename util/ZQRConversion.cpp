/*
 * Picks a stream conversion by file extension from a shared list; the base conversion passes reads
 * and writes straight to the device.
 */
#include "linkor/util/ZQRConversion.h"

#include <QFileInfo>
#include <QIODevice>

qint64 TConversion::ConvertReadStream(QIODevice& Stream, char* Buffer, qint64 BufSize) {
    return Stream.read(Buffer, BufSize);
}

qint64 TConversion::ConvertWriteStream(QIODevice& Stream, const char* Buffer, qint64 BufSize) {
    return Stream.write(Buffer, BufSize);
}

// The list is built on the first call and returned by reference, so changes to it affect later
// lookups.
std::list<TConversionFormat>& ConversionFormats() {
    static std::list<TConversionFormat> formats{
        {ConversionClassOf<TConversion>(), QStringLiteral("txt")},
        {ConversionClassOf<TConversion>(), QStringLiteral("rtf")}};
    return formats;
}

// Notes.TXT is looked up as "txt". The comparison is exact, so entries need lower-case extensions.
TConversionClass ConversionClassForFile(const QString& fileName) {
    const QString extension = QFileInfo(fileName).suffix().toLower();
    const TConversionFormat* text = nullptr;
    for (const TConversionFormat& format : ConversionFormats()) {
        if (format.Extension == extension) {
            return format.ConversionClass;
        }
        if (!text && format.Extension == QStringLiteral("txt")) {
            text = &format;
        }
    }
    // Without a "txt" entry in the list the unchanged-bytes conversion is used.
    return text ? text->ConversionClass : ConversionClassOf<TConversion>();
}
