#pragma once

// The keyword starts of one block of the source: where LAYERCALL or
// REFPOINT begins in its upper-case form. Made once per block in one pass,
// so that the conversion's loop finds the lines for the rules by counting
// bits, not by reading bytes again. Where its lines end is the file
// layer's (textfile::LineMarks).

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "textfile/line_marks.h"

namespace tolmar::conversion {

// One bit per byte of the block: bit i % 64 of word i / 64 for byte i.
struct BlockMarks {
    static constexpr std::size_t capacity = textfile::LineMarks::capacity;
    static constexpr std::size_t wordCount = capacity / 64;
    // The marking reads this many bytes from the block's start whatever its
    // size (as the line marks, made in the same pass); the bytes from the
    // size on do not count.
    static constexpr std::size_t scanReach = textfile::LineMarks::scanReach;
    // Where a keyword starts and lies whole inside the block. They are few,
    // often none: bit w of keywordStartWords is set where word w holds one,
    // so that finding the next skips the rest.
    std::array<std::uint64_t, wordCount> keywordStarts{};
    unsigned keywordStartWords = 0;

    // The first keyword start in [at, end), or end (end at most capacity).
    std::size_t firstKeywordStart(std::size_t at, std::size_t end) const {
        if (at >= end) return end;
        std::size_t word = at / 64;
        std::uint64_t bits = keywordStarts[word] & (~std::uint64_t{0} << (at % 64));
        if (bits == 0) {
            const unsigned later = keywordStartWords & (~0u << (word + 1));
            if (later == 0) return end;
            word = static_cast<std::size_t>(std::countr_zero(later));
            bits = keywordStarts[word];
        }
        return std::min(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)), end);
    }
};

// The keyword starts of block[0, size), a start wherever keywordAt(at)
// holds, one place at a time: the reference the marking in steps is
// checked against.
template <class KeywordAt>
inline void markKeywordsPlain(std::size_t size, BlockMarks& marks, KeywordAt&& keywordAt) {
    marks.keywordStarts.fill(0);
    marks.keywordStartWords = 0;
    if (size > BlockMarks::capacity) size = BlockMarks::capacity;
    for (std::size_t i = 0; i < size; ++i) {
        if (keywordAt(i)) {
            marks.keywordStarts[i / 64] |= std::uint64_t{1} << (i % 64);
            marks.keywordStartWords |= 1u << (i / 64);
        }
    }
}

}  // namespace tolmar::conversion
