/*
 * Folds a text by code point, packs the resulting code units four to a 64-bit word and mixes each
 * word into the hash. FoldedHash restarts here when it meets a unit that is not ASCII, so the
 * packing, the case bit and the closing steps must stay the same in both.
 */
#include "linkor/base/FoldedHash.h"

#include <QChar>

namespace {

// An ASCII unit with bit 5 set, as FoldedHash takes it four at a time.
char16_t HashedUnit(char32_t folded) {
    // Tested after folding: the Kelvin sign U+212A folds to "k" and must hash like it.
    return static_cast<char16_t>(folded < 0x80 ? folded | 0x20 : folded);
}

}  // namespace

std::uint32_t FoldedHashOfAnyText(QStringView text) {
    const auto* c = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* const end = c + text.size();
    std::uint64_t hash = 0;
    std::uint64_t word = 0;
    int lanes = 0;
    std::uint64_t units = 0;
    const auto push = [&](char16_t unit) {
        word |= std::uint64_t(unit) << (16 * lanes);
        ++units;
        if (++lanes == 4) {
            hash = folded_hash::Mixed(hash, word);
            word = 0;
            lanes = 0;
        }
    };
    while (c != end) {
        char32_t unit = *c;
        if (QChar::isHighSurrogate(unit) && c + 1 != end && QChar::isLowSurrogate(c[1])) {
            unit = QChar::toCaseFolded(QChar::surrogateToUcs4(c[0], c[1]));
            c += 2;
        } else {
            unit = QChar::toCaseFolded(unit);
            ++c;
        }
        if (QChar::requiresSurrogates(unit)) {
            push(QChar::highSurrogate(unit));
            push(QChar::lowSurrogate(unit));
        } else {
            push(HashedUnit(unit));
        }
    }
    // Six units make one full word and one with two lanes used, mixed here.
    if (lanes != 0) {
        hash = folded_hash::Mixed(hash, word);
    }
    hash = folded_hash::Mixed(hash, units);
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}
