#include "linkor/wire/LineSplitter.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

// The line breaks of [from, end), handed out in order. The bytes are looked
// at 64 at a time, all breaks among them at once; most lines are shorter.
class Breaks {
  public:
    Breaks(const char* from, const char* end) : end_(end), base_(from) { Load(); }
    // The next break, or end when none is left.
    const char* Next() {
        while (mask_ == 0) {
            if (end_ - base_ <= Chunk) {
                return end_;
            }
            base_ += Chunk;
            Load();
        }
        const char* const found = base_ + std::countr_zero(mask_);
        mask_ &= mask_ - 1;
        return found;
    }

  private:
    static constexpr std::ptrdiff_t Chunk = 64;

    // The breaks among the (at most) 64 bytes from base_ on, as bits.
    void Load() {
        const std::ptrdiff_t size = std::min(Chunk, end_ - base_);
        mask_ = 0;
#if defined(__SSE2__) || defined(_M_X64)
        if (size == Chunk) {
            const __m128i lf = _mm_set1_epi8('\n');
            const __m128i cr = _mm_set1_epi8('\r');
            for (int k = 0; k < 4; ++k) {
                const __m128i bytes =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(base_ + 16 * k));
                const int breaks = _mm_movemask_epi8(
                    _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)));
                mask_ |= std::uint64_t(unsigned(breaks)) << (16 * k);
            }
            return;
        }
#endif
        for (std::ptrdiff_t k = 0; k < size; ++k) {
            mask_ |= std::uint64_t(base_[k] == '\n' || base_[k] == '\r') << k;
        }
    }

    const char* const end_;
    const char* base_;
    std::uint64_t mask_ = 0;
};

}  // namespace

void LineSplitter::Feed(QByteArrayView piece) {
    const char* at = piece.data();
    const char* const end = at + piece.size();
    if (at == end) {
        return;
    }
    if (skipLf_ && *at == '\n') {
        ++at;
    }
    skipLf_ = false;
    Breaks breaks(at, end);
    blocks_.NextInput(end);
    // Each pass puts the line that ends at the next break. The first line
    // may have begun in an earlier piece; every later one lies in this one.
    bool carried = !carried_.isEmpty();
    for (;;) {
        const char* const lineEnd = breaks.Next();
        if (lineEnd == end) {
            carried_.append(at, end - at);
            return;
        }
        if (!carried) {
            blocks_.Append(sink_, at, lineEnd - at);
        } else {
            carried_.append(at, lineEnd - at);
            blocks_.NextInput(carried_.constEnd());
            blocks_.Append(sink_, carried_.constData(), carried_.size());
            carried_.resize(0);
            blocks_.NextInput(end);
            carried = false;
        }
        at = lineEnd + 1;
        if (*lineEnd == '\r') {
            if (at == end) {
                skipLf_ = true;
                return;
            }
            if (*at == '\n') {
                ++at;
                breaks.Next();  // the line feed just passed over
            }
        }
    }
}

void LineSplitter::Finish() {
    if (!carried_.isEmpty()) {
        blocks_.NextInput(carried_.constEnd());
        blocks_.Append(sink_, carried_.constData(), carried_.size());
        carried_ = QByteArray();
    }
    sink_.Finish();
}
