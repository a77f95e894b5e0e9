#include "linkor/wire/MessageEncoding.h"

#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "linkor/base/AnsiCodePage.h"
#include "linkor/base/Exception.h"
#include "linkor/base/Params.h"
#include "linkor/wire/CallMessageStart.h"
#include "linkor/wire/ServerProcedures.h"

// A message is composed in two passes over the same fields: the first adds up
// its size and raises the packers' errors before anything is written, the
// second writes into one buffer of exactly that size. The first pass sizes a
// list from the totals the list keeps, so only the second one walks it,
// unless a text may be too long or a walk would end early.

namespace {

constexpr int MaxShortLength = 255;
const QString EmptyValueMarker(QChar(1));

struct Digits {
    char text[24];
    int size;
};

Digits DecimalOf(qsizetype value) {
    Digits digits{};
    digits.size = static_cast<int>(
        std::to_chars(std::begin(digits.text), std::end(digits.text), value).ptr - digits.text);
    return digits;
}

[[noreturn]] void LPackTooLong(int digits, int width) {
    throw Exception(QStringLiteral("In generation of message to server, call to LPack where "
                                   "Length of string of %1 chars exceeds number of chars for "
                                   "output length (%2)")
                        .arg(digits)
                        .arg(width));
}

[[noreturn]] void SPackTooLong(qsizetype length) {
    throw Exception(QStringLiteral("In generation of message to server, call to SPack with "
                                   "Length of string of %1 chars which exceeds max of 255 "
                                   "chars")
                        .arg(length));
}

// The first pass. The short packs stand before the parameters in a message,
// but their errors are raised after the parameters' own, as the parameter
// section was always composed first.
class SizeCounter {
  public:
    explicit SizeCounter(int width) : width_(width), widthLimit_(ShortestTooLong(width)) {}
    static constexpr bool Writes = false;

    void Byte(char) { ++size_; }
    void Bytes(const char*, qsizetype size) { size_ += size; }
    void LPack(QStringView text) {
        if (text.size() >= widthLimit_) {
            const int digits = DecimalOf(text.size()).size;
            if (digits > width_) {
                LPackTooLong(digits, width_);
            }
        }
        size_ += width_ + text.size();
    }
    void SPack(QStringView text) {
        if (text.size() > MaxShortLength && tooLongShortPack_ < 0) {
            tooLongShortPack_ = text.size();
        }
        size_ += 1 + text.size();
    }
    // A list body sized without a walk, when no text can be too long and no
    // subscript is empty; false when the list needs the walk instead. Gives
    // empty values the code-1 marker, as the walk would.
    bool ListBodyAtOnce(TMult& mult) {
        if (mult.LongestText() >= widthLimit_ || mult.Position(QString()) >= 0) {
            return false;
        }
        const qsizetype entries = mult.Size();
        for (qsizetype position = 0; mult.EmptyValues() > 0 && position < entries; ++position) {
            if (mult.ValueView(position).isEmpty()) {
                mult.SetValueAt(position, EmptyValueMarker);
            }
        }
        size_ += entries == 0 ? width_ : entries * (2 * width_ + 1) - 1 + mult.TextUnits();
        return true;
    }
    qsizetype Finish() const {
        if (tooLongShortPack_ >= 0) {
            SPackTooLong(tooLongShortPack_);
        }
        return size_;
    }

  private:
    // The shortest length whose digits may not fit: 10 to the width (every
    // length for no width, since even 0 takes a digit).
    static qsizetype ShortestTooLong(int width) {
        static constexpr qsizetype Powers[] = {
            0, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000};
        if (width <= 0) {
            return 0;
        }
        return width < int(std::size(Powers)) ? Powers[width]
                                              : std::numeric_limits<qsizetype>::max();
    }

    int width_;
    qsizetype widthLimit_;
    qsizetype size_ = 0;
    qsizetype tooLongShortPack_ = -1;  // the length of the first one too long
};

// A text of 4 to 16 code units, all ASCII, narrowed in two blocks that may
// overlap, without a call; false, with nothing written, when a unit is not
// ASCII. Subscripts and values of a list are mostly such texts.
[[gnu::always_inline]] inline bool NarrowedShortAscii(QStringView text, char* to) {
    const auto* from = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
#if defined(__SSE2__) || defined(_M_X64)
    const auto ascii = [](__m128i units) {
        const __m128i high = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80)));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
    };
    if (size >= 8) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size - 8));
        if (!ascii(_mm_or_si128(first, last))) {
            return false;
        }
        const __m128i bytes = _mm_packus_epi16(first, last);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), bytes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + size - 8), _mm_srli_si128(bytes, 8));
        return true;
    }
    const __m128i units =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + size - 4)));
    if (!ascii(units)) {
        return false;
    }
    const __m128i bytes = _mm_packus_epi16(units, units);
    const std::uint32_t head = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
    const std::uint32_t tail =
        static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 4)));
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + size - 4, &tail, sizeof tail);
    return true;
#else
    char16_t high = 0;
    for (qsizetype k = 0; k < size; ++k) {
        high |= from[k];
    }
    if (high >= 0x80) {
        return false;
    }
    for (qsizetype k = 0; k < size; ++k) {
        to[k] = static_cast<char>(from[k]);
    }
    return true;
#endif
}

// "000" to "999", for writing a length of the usual width in one step.
constexpr auto ThreeDigits = [] {
    std::array<char, 3000> digits{};
    for (int i = 0; i < 1000; ++i) {
        digits[3 * i] = static_cast<char>('0' + i / 100);
        digits[3 * i + 1] = static_cast<char>('0' + i / 10 % 10);
        digits[3 * i + 2] = static_cast<char>('0' + i % 10);
    }
    return digits;
}();

// How the second pass writes a length and a text. Used through a local copy
// and a local pointer in the walk of a list, so that the bytes it stores
// cannot be taken to change it.
struct Packer {
    int width;
    const AnsiCodePage* codePage;
    bool asciiAsItself;

    // A list's subscripts and values are mostly short ASCII texts.
    char* Text(QStringView text, char* at) const {
        // 4 to 16 units, in one unsigned comparison.
        if (asciiAsItself && std::size_t(text.size() - 4) <= 16 - 4 &&
            NarrowedShortAscii(text, at)) {
            return at + text.size();
        }
        return codePage->EncodeInto(text, at);
    }
    // The first pass has raised the error of a length that does not fit.
    char* LPack(QStringView text, char* at) const {
        if (width == DefaultCountWidth) {
            // The width every session has, written without a conversion.
            std::memcpy(at, &ThreeDigits[3 * std::size_t(text.size())], 3);
            return Text(text, at + 3);
        }
        const Digits digits = DecimalOf(text.size());
        for (int pad = width - digits.size; pad > 0; --pad) {
            *at++ = '0';  // a few bytes: cheaper than a call
        }
        std::memcpy(at, digits.text, static_cast<std::size_t>(digits.size));
        return Text(text, at + digits.size);
    }
};

// The second pass, into a buffer the first pass has sized.
class Writer {
  public:
    Writer(int width, char* at)
        : packer_{width, &AnsiCodePage::Active(), AnsiCodePage::Active().AsciiAsItself()},
          at_(at) {}
    static constexpr bool Writes = true;

    void Byte(char c) { *at_++ = c; }
    void Bytes(const char* bytes, qsizetype size) {
        std::memcpy(at_, bytes, static_cast<std::size_t>(size));
        at_ += size;
    }
    void LPack(QStringView text) { at_ = packer_.LPack(text, at_); }
    char* At() const { return at_; }
    void SPack(QStringView text) {
        Byte(static_cast<char>(text.size()));
        at_ = packer_.Text(text, at_);
    }
    // Walks the list in list order; the first pass has put the markers in.
    void ListBody(const TMult& mult) {
        const Packer packer = packer_;
        char* at = at_;
        bool written = false;
        mult.Walk([&](QStringView subscript, QStringView value) {
            if (subscript.isEmpty()) {
                return false;
            }
            if (written) {
                *at++ = 't';
            }
            written = true;
            at = packer.LPack(value, packer.LPack(subscript, at));
            return true;
        });
        at_ = written ? at : packer.LPack({}, at);
    }

  private:
    Packer packer_;
    char* at_;
};

template <typename Out>
void Header(Out& out, const char* kind, int countWidth, const char* last) {
    out.Bytes("[ZQR]", 5);
    out.Bytes(kind, 2);
    if (countWidth >= 0 && countWidth <= 9) {
        out.Byte(static_cast<char>('0' + countWidth));
    } else {
        const Digits width = DecimalOf(countWidth);
        out.Bytes(width.text, width.size);
    }
    out.Byte('0');
    out.Bytes(last, 1);
}

// Walks the entries in list order; like a walk by Order it ends before an
// empty subscript. The first pass gives empty values the code-1 marker, in
// the list itself, where it cannot size the list from its totals.
void ListBody(SizeCounter& out, TMult& mult) {
    if (out.ListBodyAtOnce(mult)) {
        return;
    }
    const qsizetype size = mult.Size();
    bool written = false;
    for (qsizetype position = 0; position < size; ++position) {
        if (mult.SubscriptView(position).isEmpty()) {
            break;
        }
        if (written) {
            out.Byte('t');
        }
        written = true;
        // Marked before the texts are viewed: storing the marker may move them.
        if (mult.ValueView(position).isEmpty()) {
            mult.SetValueAt(position, EmptyValueMarker);
        }
        out.LPack(mult.SubscriptView(position));
        out.LPack(mult.ValueView(position));
    }
    if (!written) {
        out.LPack({});
    }
}

void ListBody(Writer& out, TMult& mult) {
    out.ListBody(mult);
}

// A parameter entry that carries one value: its type, the value, "f".
template <typename Out>
void ValueEntry(Out& out, char type, QStringView value) {
    out.Byte(type);
    out.LPack(value);
    out.Byte('f');
}

template <typename Out>
void Entry(Out& out, TParamRecord& record) {
    switch (record.PType()) {
        case TParamType::literal:
            ValueEntry(out, '0', record.Value());
            break;
        case TParamType::reference:
            ValueEntry(out, '1', record.Value());
            break;
        case TParamType::list:
        case TParamType::global:
            out.Byte(record.PType() == TParamType::list ? '2' : '3');
            ListBody(out, *record.Mult());
            out.Byte('f');
            break;
        case TParamType::empty:
            out.Bytes("4f", 2);
            break;
        case TParamType::stream:
            ValueEntry(out, '5', record.Value());
            break;
        case TParamType::undefined:
            break;
    }
}

// The message's start, up to its parameters: copied from `start` when it
// holds this procedure's (`held`), else composed and, once written, kept there.
template <typename Out>
void CallStart(Out& out, const QString& api, const QString& version, int countWidth,
               CallMessageStart* start, bool held) {
    if (held) {
        out.Bytes(start->Bytes().constData(), start->Bytes().size());
        return;
    }
    [[maybe_unused]] const char* begin = nullptr;
    if constexpr (Out::Writes) {
        begin = out.At();
    }
    Header(out, "11", countWidth, "2");
    out.SPack(version);
    out.SPack(api);
    out.Byte('5');
    if constexpr (Out::Writes) {
        if (start != nullptr) {
            start->Keep(api, version, countWidth, begin, out.At() - begin);
        }
    }
}

template <typename Out>
void CallMessage(Out& out, const QString& api, const QString& version, TParams* parameters,
                 int countWidth, CallMessageStart* start = nullptr, bool held = false) {
    CallStart(out, api, version, countWidth, start, held);
    bool anyEntry = false;
    if (parameters != nullptr) {
        const int count = parameters->Count();
        for (int i = 0; i < count; ++i) {
            // The first pass has made a record for every slot.
            TParamRecord& record =
                Out::Writes ? *parameters->Slot(i) : *parameters->GetParameter(i);
            anyEntry = anyEntry || record.PType() != TParamType::undefined;
            Entry(out, record);
        }
    }
    if (!anyEntry) {
        out.Bytes("4f", 2);
    }
    out.Byte(EndOfMessage);
}

template <typename Out>
void ConnectCommand(Out& out, const QString& localAddress, const QString& localName,
                    int countWidth) {
    Header(out, "10", countWidth, "4");
    out.SPack(SessionCommand::Connect);
    out.Byte('5');
    for (const QStringView value :
         {QStringView(localAddress), QStringView(u"0"), QStringView(localName)}) {
        ValueEntry(out, '0', value);
    }
    out.Byte(EndOfMessage);
}

template <typename Out>
void ByeCommand(Out& out, int countWidth) {
    Header(out, "10", countWidth, "4");
    out.SPack(SessionCommand::Bye);
    out.Byte(EndOfMessage);
}

// Runs a composition once to size it and once to write it into `message`.
template <typename Compose>
void ComposeInto(QByteArray& message, int width, Compose compose) {
    SizeCounter counter(width);
    compose(counter);
    message.resize(counter.Finish());
    Writer writer(width, message.data());
    compose(writer);
}

template <typename Compose>
QByteArray Composed(int width, Compose compose) {
    QByteArray message;
    ComposeInto(message, width, compose);
    return message;
}

}  // namespace

QByteArray LPack(const QString& text, int width) {
    return Composed(width, [&](auto& out) { out.LPack(text); });
}

QByteArray SPack(const QString& text) {
    return Composed(DefaultCountWidth, [&](auto& out) { out.SPack(text); });
}

QByteArray BuildPar(int, const QString& api, const QString& RPCVer, TParams* Parameters,
                    int countWidth) {
    return Composed(countWidth,
                    [&](auto& out) { CallMessage(out, api, RPCVer, Parameters, countWidth); });
}

void BuildParInto(QByteArray& message, const QString& api, const QString& RPCVer,
                  TParams* Parameters, int countWidth, CallMessageStart* start) {
    // Asked once for both passes.
    const bool held = start != nullptr && start->Holds(api, RPCVer, countWidth);
    ComposeInto(message, countWidth, [&](auto& out) {
        CallMessage(out, api, RPCVer, Parameters, countWidth, start, held);
    });
}

QByteArray BuildConnectCommand(const QString& localAddress, const QString& localName,
                               int countWidth) {
    return Composed(countWidth,
                    [&](auto& out) { ConnectCommand(out, localAddress, localName, countWidth); });
}

QByteArray BuildByeCommand(int countWidth) {
    return Composed(countWidth, [&](auto& out) { ByeCommand(out, countWidth); });
}
