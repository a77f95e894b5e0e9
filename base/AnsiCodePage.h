#pragma once

#include "linkor/base/Export.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <atomic>

// The single-byte code page of the wire: Windows-1252 unless the machine
// setting "AnsiCodePage" under "Software\Mervo\Linkor" names another.
// Every UTF-16 code unit becomes exactly one byte, so lengths counted on the
// text equal lengths on the wire; a character the code page lacks becomes "?".
class LINKOR_EXPORT AnsiCodePage {
  public:
    // The code page named by the machine setting, read on first use.
    static const AnsiCodePage& Active() {
        // Asked several times on every call: the page, once read, is one load.
        const AnsiCodePage* page = loaded_.load(std::memory_order_acquire);
        return page != nullptr ? *page : Load();
    }

    // Reads the machine setting again on the next Active(). The page handed
    // out before is freed, so no other thread may be using it: for settings
    // changes while nothing else runs, as in tests.
    static void Reload();

    // A code page by name, or by its Windows number; Windows-1252 when the
    // name is empty, unknown, or names a page that does not keep ASCII.
    explicit AnsiCodePage(const QString& name);

    QByteArray Encode(QStringView text) const;
    void EncodeAppend(QStringView text, QByteArray& out) const;
    // Writes one byte per code unit at dest; returns the end of what it wrote.
    char* EncodeInto(QStringView text, char* dest) const;
    QString Decode(const char* bytes, qsizetype size) const;
    // Writes one code unit per byte at dest; returns the end of what it wrote.
    QChar* DecodeInto(const char* bytes, qsizetype size, QChar* dest) const;
    QString Decode(const QByteArray& bytes) const {
        return Decode(bytes.constData(), bytes.size());
    }

    const QString& Name() const { return name_; }
    // Whether code units 0 to 127 go out as their own byte values.
    bool AsciiAsItself() const { return asciiAsItself_; }

  private:
    static const AnsiCodePage& Load();
    static inline std::atomic<const AnsiCodePage*> loaded_{nullptr};

    QString name_;
    char16_t toUnicode_[256];
    bool asciiAsItself_ = true;  // bytes 0 to 127 decode to themselves
    unsigned char fromUnicode_[65536];
};

inline const QString AnsiCodePageKey = QStringLiteral("Software\\Mervo\\Linkor");
inline const QString AnsiCodePageValue = QStringLiteral("AnsiCodePage");
