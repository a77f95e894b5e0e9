#include "linkor/base/AnsiCodePage.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "linkor/base/CodePageTable.h"
#include "linkor/base/MFunStr.h"

namespace {

// Windows-1252 bytes 0x80 to 0x9F (its five undefined bytes as the C1 controls,
// as the platform's own conversion does); the rest of the code page is Latin-1.
// Kept here so the wire works on builds of Qt without ICU.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char16_t Unmapped = 0xFFFD;

bool IsWindows1252(const QString& name) {
    const QString n = name.trimmed().toLower();
    return n.isEmpty() || n == u"windows-1252" || n == u"cp1252" || n == u"1252";
}

// The markers, digits and names of the wire are ASCII, so a page that does
// not keep the printable ASCII bytes as themselves (EBCDIC, UTF-16) cannot
// carry it.
bool KeepsAscii(const char16_t (&toUnicode)[256]) {
    for (int byte = 0x20; byte < 0x7F; ++byte) {
        if (toUnicode[byte] != byte) {
            return false;
        }
    }
    return true;
}

constexpr qsizetype AsciiRun = 16;

constexpr qsizetype NarrowRun = 8;

// Narrows NarrowRun code units when all of them are ASCII; false, with
// nothing written, when one is not.
inline bool NarrowAsciiRun(const char16_t* from, char* to) {
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i high = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) {
        return false;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(units, units));
    return true;
#else
    char16_t high = 0;
    for (qsizetype k = 0; k < NarrowRun; ++k) {
        high |= from[k];
    }
    if (high >= 0x80) {
        return false;
    }
    for (qsizetype k = 0; k < NarrowRun; ++k) {
        to[k] = static_cast<char>(from[k]);
    }
    return true;
#endif
}

// Without SSE2: whether `Run` bytes are all ASCII, and if so widened, a
// byte at a time.
template <qsizetype Run>
[[maybe_unused]] bool WidenAsciiBytes(const unsigned char* from, char16_t* to) {
    unsigned char high = 0;
    for (qsizetype k = 0; k < Run; ++k) {
        high |= from[k];
    }
    if ((high & 0x80) != 0) {
        return false;
    }
    for (qsizetype k = 0; k < Run; ++k) {
        to[k] = from[k];
    }
    return true;
}

// Widens AsciiRun bytes when all of them are ASCII; false, with nothing
// written, when one is not.
inline bool WidenAsciiRun(const unsigned char* from, char16_t* to) {
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    if (_mm_movemask_epi8(bytes) != 0) {
        return false;
    }
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(bytes, zero));
    return true;
#else
    return WidenAsciiBytes<AsciiRun>(from, to);
#endif
}

constexpr qsizetype HalfAsciiRun = AsciiRun / 2;

// Widens HalfAsciiRun bytes when all of them are ASCII, for replies too
// short for a whole run; false, with nothing written, when one is not.
inline bool WidenHalfAsciiRun(const unsigned char* from, char16_t* to) {
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
    if (_mm_movemask_epi8(bytes) != 0) {
        return false;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
    return true;
#else
    return WidenAsciiBytes<HalfAsciiRun>(from, to);
#endif
}

constexpr qsizetype WideAsciiRun = 64;

// Widens WideAsciiRun bytes when all of them are ASCII, with one check for
// all of them; false, with nothing written, when one is not.
inline bool WidenWideAsciiRun(const unsigned char* from, char16_t* to) {
#if defined(__SSE2__) || defined(_M_X64)
    const auto* in = reinterpret_cast<const __m128i*>(from);
    const __m128i a = _mm_loadu_si128(in);
    const __m128i b = _mm_loadu_si128(in + 1);
    const __m128i c = _mm_loadu_si128(in + 2);
    const __m128i d = _mm_loadu_si128(in + 3);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) {
        return false;
    }
    const __m128i zero = _mm_setzero_si128();
    auto* out = reinterpret_cast<__m128i*>(to);
    _mm_storeu_si128(out, _mm_unpacklo_epi8(a, zero));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(a, zero));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi8(b, zero));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi8(b, zero));
    _mm_storeu_si128(out + 4, _mm_unpacklo_epi8(c, zero));
    _mm_storeu_si128(out + 5, _mm_unpackhi_epi8(c, zero));
    _mm_storeu_si128(out + 6, _mm_unpacklo_epi8(d, zero));
    _mm_storeu_si128(out + 7, _mm_unpackhi_epi8(d, zero));
    return true;
#else
    return WidenAsciiBytes<WideAsciiRun>(from, to);
#endif
}

// The page that Active() hands out, and the lock under which it is made:
// the first callers on several threads at once must make it once, not each
// make one and free the others'.
struct ActivePageSlot {
    std::mutex mutex;
    std::unique_ptr<AnsiCodePage> page;
};

ActivePageSlot& ActivePage() {
    static ActivePageSlot slot;
    return slot;
}

}  // namespace

AnsiCodePage::AnsiCodePage(const QString& name) : name_(QStringLiteral("windows-1252")) {
    for (int byte = 0; byte < 256; ++byte) {
        toUnicode_[byte] = byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80]
                                                       : static_cast<char16_t>(byte);
    }
    if (!IsWindows1252(name)) {
        char16_t named[256] = {};
        if (SingleByteTable(name, named) && KeepsAscii(named)) {
            name_ = name;
            std::copy(std::begin(named), std::end(named), std::begin(toUnicode_));
        }
    }
    std::fill(std::begin(fromUnicode_), std::end(fromUnicode_), '?');
    for (int byte = 255; byte >= 0; --byte) {
        if (toUnicode_[byte] != Unmapped) {
            fromUnicode_[toUnicode_[byte]] = static_cast<unsigned char>(byte);
        }
    }
    // Control bytes always travel as themselves: the length characters of the
    // wire format are bytes 0 to 255, and the code page keeps 0 to 127 intact.
    for (int byte = 0; byte < 0x20; ++byte) {
        fromUnicode_[byte] = static_cast<unsigned char>(byte);
        toUnicode_[byte] = static_cast<char16_t>(byte);
    }
    for (int byte = 0; byte < 0x80; ++byte) {
        asciiAsItself_ = asciiAsItself_ && toUnicode_[byte] == byte;
    }
}

const AnsiCodePage& AnsiCodePage::Load() {
    ActivePageSlot& slot = ActivePage();
    const std::lock_guard lock(slot.mutex);
    if (!slot.page) {
        slot.page = std::make_unique<AnsiCodePage>(
            ReadRegistryString(RegistryRoot::LocalMachine, AnsiCodePageKey, AnsiCodePageValue));
    }
    loaded_.store(slot.page.get(), std::memory_order_release);
    return *slot.page;
}

void AnsiCodePage::Reload() {
    ActivePageSlot& slot = ActivePage();
    const std::lock_guard lock(slot.mutex);
    loaded_.store(nullptr, std::memory_order_release);
    slot.page.reset();
}

void AnsiCodePage::EncodeAppend(QStringView text, QByteArray& out) const {
    const qsizetype start = out.size();
    out.resize(start + text.size());
    EncodeInto(text, out.data() + start);
}

char* AnsiCodePage::EncodeInto(QStringView text, char* dest) const {
    // As in decoding: runs of ASCII are narrowed a run at a time, other runs
    // go through the table.
    const auto* from = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype size = text.size();
    const auto throughTable = [&](qsizetype begin, qsizetype end) {
        for (qsizetype k = begin; k < end; ++k) {
            dest[k] = static_cast<char>(fromUnicode_[from[k]]);
        }
    };
    if (asciiAsItself_ && size >= NarrowRun) {
        qsizetype i = 0;
        for (; i + NarrowRun <= size; i += NarrowRun) {
            if (!NarrowAsciiRun(from + i, dest + i)) {
                throughTable(i, i + NarrowRun);
            }
        }
        // The rest as one more run that overlaps the last: its bytes come
        // out the same either time.
        if (i < size && !NarrowAsciiRun(from + size - NarrowRun, dest + size - NarrowRun)) {
            throughTable(i, size);
        }
        return dest + size;
    }
    throughTable(0, size);
    return dest + size;
}

QByteArray AnsiCodePage::Encode(QStringView text) const {
    QByteArray out;
    EncodeAppend(text, out);
    return out;
}

QString AnsiCodePage::Decode(const char* bytes, qsizetype size) const {
    if (size == 0) {
        return QString();
    }
    QString text(size, Qt::Uninitialized);
    DecodeInto(bytes, size, text.data());
    return text;
}

QChar* AnsiCodePage::DecodeInto(const char* bytes, qsizetype size, QChar* dest) const {
    // Runs of ASCII bytes, the bulk of any reply, are widened a run at a
    // time; other bytes go through the table.
    const auto* from = reinterpret_cast<const unsigned char*>(bytes);
    auto* to = reinterpret_cast<char16_t*>(dest);
    const auto throughTable = [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            to[i] = toUnicode_[from[i]];
        }
    };
    if (!asciiAsItself_ || size < HalfAsciiRun) {
        throughTable(0, size);
        return dest + size;
    }
    if (size < AsciiRun) {
        // Two half runs, the second overlapping the first.
        if (!WidenHalfAsciiRun(from, to)) {
            throughTable(0, HalfAsciiRun);
        }
        if (!WidenHalfAsciiRun(from + size - HalfAsciiRun, to + size - HalfAsciiRun)) {
            throughTable(HalfAsciiRun, size);
        }
        return dest + size;
    }
    // Long runs first, checked at once; a long run with other bytes in it
    // is taken in short runs, so that only those with them go through the table.
    const auto shortRuns = [&](qsizetype begin, qsizetype end) {
        for (qsizetype k = begin; k < end; k += AsciiRun) {
            if (!WidenAsciiRun(from + k, to + k)) {
                throughTable(k, k + AsciiRun);
            }
        }
    };
    qsizetype i = 0;
    for (; i + WideAsciiRun <= size; i += WideAsciiRun) {
        if (!WidenWideAsciiRun(from + i, to + i)) {
            shortRuns(i, i + WideAsciiRun);
        }
    }
    const qsizetype shortEnd = i + (size - i) / AsciiRun * AsciiRun;
    shortRuns(i, shortEnd);
    i = shortEnd;
    // The rest as one more run that overlaps the last: its characters come
    // out the same either time.
    if (i < size && !WidenAsciiRun(from + size - AsciiRun, to + size - AsciiRun)) {
        throughTable(i, size);
    }
    return dest + size;
}
