#pragma once

#include <QString>
#include <functional>
#include <list>
#include <memory>

#include "linkor/base/Exception.h"

class QIODevice;

// A stream that could not be loaded or saved.
class EOutOfResources : public Exception {
  public:
    using Exception::Exception;
};

// Moves the bytes of a load or save between the stream and the viewer; the
// base class moves them unchanged. Each returns the number of bytes moved.
class TConversion {
  public:
    virtual ~TConversion() = default;
    virtual qint64 ConvertReadStream(QIODevice& Stream, char* Buffer, qint64 BufSize);
    virtual qint64 ConvertWriteStream(QIODevice& Stream, const char* Buffer, qint64 BufSize);
};

// Makes a new conversion of one kind.
using TConversionClass = std::function<std::unique_ptr<TConversion>()>;

template <class T>
TConversionClass ConversionClassOf() {
    return [] { return std::make_unique<T>(); };
}

// One entry of the list of file conversions, by lower-case file extension.
struct TConversionFormat {
    TConversionClass ConversionClass;
    QString Extension;
};

// The process-wide list, newest first; at start "txt" then "rtf".
std::list<TConversionFormat>& ConversionFormats();

// The conversion for a file name: the first entry for its extension, else the
// "txt" entry's.
TConversionClass ConversionClassForFile(const QString& fileName);
