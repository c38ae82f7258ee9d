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
#include <cstring>

#include "common/vector_lanes.h"
#include "textfile/line_marks.h"

namespace tolmar::conversion {

// One bit per byte of the block: bit i % 64 of word i / 64 for byte i.
struct BlockMarks {
    static constexpr std::size_t capacity = textfile::LineMarks::capacity;
    static constexpr std::size_t wordCount = capacity / 64;
    // How far behind a step the marking may read: what the keyword test
    // looks at (up to three bytes on).
    static constexpr std::size_t stepReach = 3;
    // The marking reads this many bytes from the block's start whatever its
    // size; the bytes from the size on do not count.
    static constexpr std::size_t scanReach = capacity + stepReach;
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
// holds, one place at a time: the reference the fast marking is checked
// against.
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

#if defined(__SSE2__)
namespace marks_detail {
// markKeywordsWith for a block of size bytes, or of capacity bytes where whole.
template <std::size_t width, bool whole, class Keywords>
[[gnu::always_inline]] inline void markBlockKeywords(const std::uint8_t* block, std::size_t size, BlockMarks& marks,
                                                     const Keywords& keywords) {
    std::array<std::uint64_t, BlockMarks::wordCount> candidates;
    unsigned candidateWords = 0;  // bit w set where word w holds a candidate
    for (std::size_t word = 0; word < BlockMarks::wordCount; ++word) {
        std::uint64_t maybe = 0;
        for (unsigned part = 0; part < 64 / width; ++part)
            maybe |= keywords.candidates(block + word * 64 + width * part) << (width * part);
        if constexpr (!whole) maybe &= textfile::bitsBefore(size, word);
        candidates[word] = maybe;
        candidateWords |= static_cast<unsigned>(maybe != 0) << word;
    }
    marks.keywordStarts.fill(0);
    marks.keywordStartWords = 0;
    for (unsigned words = candidateWords; words != 0; words &= words - 1) {
        const auto word = static_cast<std::size_t>(std::countr_zero(words));
        for (std::uint64_t bits = candidates[word]; bits != 0; bits &= bits - 1) {
            const unsigned bit = static_cast<unsigned>(std::countr_zero(bits));
            if (keywords.holds(block, word * 64 + bit, size)) {
                marks.keywordStarts[word] |= std::uint64_t{1} << bit;
                marks.keywordStartWords |= 1u << word;
            }
        }
    }
}
}  // namespace marks_detail

// The same bits in one pass over the whole block, width bytes a step:
// keywords gives, for the step at a pointer, the bits where one may start
// (candidates, which may read up to BlockMarks::stepReach bytes behind the
// step), and whether one does (holds, given the block and its size); it is
// asked only where a candidate lies in the block. Reads
// block[0, BlockMarks::scanReach).
template <std::size_t width, class Keywords>
[[gnu::always_inline]] inline void markKeywordsWith(const std::uint8_t* block, std::size_t size, BlockMarks& marks,
                                                    const Keywords& keywords) {
    if (size >= BlockMarks::capacity) {
        marks_detail::markBlockKeywords<width, true>(block, BlockMarks::capacity, marks, keywords);
    } else if (size != 0) {
        marks_detail::markBlockKeywords<width, false>(block, size, marks, keywords);
    } else {
        marks = BlockMarks{};
    }
}
#endif

}  // namespace tolmar::conversion
