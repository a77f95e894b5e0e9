#pragma once

#include <QStringView>
#include <cstdint>
#include <cstring>

// The hash of a list subscript that ignores letter case, for the index of a
// list value (and for tests that need subscripts of chosen hashes).

namespace folded_hash {

constexpr std::uint64_t HashMultiplier = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t EveryLane = 0x0001000100010001ULL;  // one in each 16-bit lane

inline std::uint64_t Mixed(std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * HashMultiplier;
    return hash ^ (hash >> 29);
}

inline std::uint64_t LoadedWord(const char16_t* units) {
    std::uint64_t word;
    std::memcpy(&word, units, sizeof word);
    return word;
}

inline bool AsciiWord(std::uint64_t word) {
    return (word & (0xFF80 * EveryLane)) == 0;
}

// The hash sees every ASCII unit with bit 5 set: letters in lower case, and
// a few other pairs (such as "@" and "`") alike, which only costs a rare
// collision. A word of four ASCII units takes one step for it.
constexpr std::uint64_t AsciiCaseBits = 0x20 * EveryLane;

}  // namespace folded_hash

// The hash of a text's code points case-folded, as UTF-16 code units four to
// a word (ASCII ones with bit 5 set): full words in turn, then the rest
// zero-padded, then the number of units. This is the way for any text.
std::uint32_t FoldedHashOfAnyText(QStringView text);

// A hash that ignores letter case the way the case-insensitive comparison
// does, so that subscripts that compare equal hash alike. An ASCII text, the
// common case, goes four units a step with no table and gives what the way
// for any text gives.
[[gnu::always_inline]] inline std::uint32_t FoldedHash(QStringView text) {
    const auto* c = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    std::uint64_t hash = 0;
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        const std::uint64_t word = folded_hash::LoadedWord(c + i);
        if (!folded_hash::AsciiWord(word)) {
            return FoldedHashOfAnyText(text);
        }
        hash = folded_hash::Mixed(hash, word | folded_hash::AsciiCaseBits);
    }
    if (i < size) {
        // The last one to three units, zero-padded: from a word that ends
        // with the text when there is one, else one at a time.
        std::uint64_t word = 0;
        if (size >= 4) {
            word = folded_hash::LoadedWord(c + size - 4) >> (16 * (4 - (size - i)));
        } else {
            for (qsizetype k = 0; k < size; ++k) {
                word |= std::uint64_t(c[k]) << (16 * k);
            }
        }
        if (!folded_hash::AsciiWord(word)) {
            return FoldedHashOfAnyText(text);
        }
        // Only the lanes that hold units get the case bit, as zero padding.
        hash = folded_hash::Mixed(hash,
                                  word | (folded_hash::AsciiCaseBits >> (16 * (4 - (size - i)))));
    }
    hash = folded_hash::Mixed(hash, static_cast<std::uint64_t>(size));
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}
