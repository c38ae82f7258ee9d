#pragma once

// The marks of one block of the source: where its lines end with CR LF,
// where it holds an odd byte (one that makes a line be read by readLine),
// and where a keyword starts. Made once per block in one pass, so that the
// conversion's loop finds runs of plain lines and the lines for the rules
// by counting bits, not by reading bytes again.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/vector_lanes.h"
#include "textfile/line_end_scan.h"

namespace tolmar::conversion {

using textfile::cr;
using textfile::ctrlZ;
using textfile::lf;
using textfile::nul;
using textfile::specialBytes;

// One bit per byte of the block: bit i % 64 of word i / 64 for byte i.
struct BlockMarks {
    static constexpr std::size_t capacity = 512;
    static constexpr std::size_t wordCount = capacity / 64;
    // How far behind a step the marking may read: the LF of a CR LF one
    // byte on, and what the keyword test looks at (up to three bytes on).
    static constexpr std::size_t stepReach = 3;
    // The marking reads this many bytes from the block's start whatever its
    // size; the bytes from the size on do not count.
    static constexpr std::size_t scanReach = capacity + stepReach;
    // The LF of each CR LF inside the block: the last byte of a line.
    std::array<std::uint64_t, wordCount> lineEnds{};
    // The odd bytes: NUL, a LF or CR not in a CR LF (a CR at the block's
    // end among them), 0x1A.
    std::array<std::uint64_t, wordCount> oddBytes{};
    // Where a keyword starts and lies whole inside the block. They are few,
    // often none: bit w of keywordStartWords is set where word w holds one,
    // so that finding the next skips the rest.
    std::array<std::uint64_t, wordCount> keywordStarts{};
    unsigned keywordStartWords = 0;

    // The first odd byte in [at, end), or end.
    std::size_t firstOddByte(std::size_t at, std::size_t end) const { return firstOf(oddBytes, at, end); }
    // The first line end (the LF of a CR LF) in [at, end), or end.
    std::size_t firstLineEnd(std::size_t at, std::size_t end) const { return firstOf(lineEnds, at, end); }
    // The first keyword start in [at, end), or end.
    std::size_t firstKeywordStart(std::size_t at, std::size_t end) const {
        if (at >= end || at >= capacity) return end;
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

    // Just behind the last line end in [from, limit), or from if there is none.
    std::size_t behindLastLineEnd(std::size_t from, std::size_t limit) const {
        if (limit > capacity) limit = capacity;
        if (limit <= from) return from;
        std::size_t word = (limit - 1) / 64;
        const std::size_t top = (limit - 1) % 64;  // the highest bit of that word to look at
        std::uint64_t bits = lineEnds[word] & (top == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (top + 1)) - 1);
        for (;;) {
            if (bits != 0) {
                const std::size_t found = word * 64 + 63 - static_cast<std::size_t>(std::countl_zero(bits));
                return found >= from ? found + 1 : from;
            }
            if (word == 0 || word * 64 <= from) return from;
            bits = lineEnds[--word];
        }
    }

private:
    static std::size_t firstOf(const std::array<std::uint64_t, wordCount>& marks, std::size_t at, std::size_t end) {
        std::size_t word = at / 64;
        if (at >= end || word >= wordCount) return end;
        std::uint64_t bits = marks[word] & (~std::uint64_t{0} << (at % 64));
        while (bits == 0) {
            if (++word == wordCount || word * 64 >= end) return end;
            bits = marks[word];
        }
        return std::min(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)), end);
    }
};

// The bits of block[0, size) one byte at a time, a keyword start
// wherever keywordAt(at) holds: the reference the fast marking is checked against.
template <class KeywordAt>
inline void markLinesPlain(const std::uint8_t* block, std::size_t size, BlockMarks& lines, KeywordAt&& keywordAt) {
    lines.lineEnds.fill(0);
    lines.oddBytes.fill(0);
    lines.keywordStarts.fill(0);
    lines.keywordStartWords = 0;
    if (size > BlockMarks::capacity) size = BlockMarks::capacity;
    for (std::size_t i = 0; i < size; ++i) {
        if (keywordAt(i)) {
            lines.keywordStarts[i / 64] |= std::uint64_t{1} << (i % 64);
            lines.keywordStartWords |= 1u << (i / 64);
        }
    }
    for (std::size_t i = 0; i < size; ++i) {
        if (block[i] == cr && i + 1 < size && block[i + 1] == lf) {
            ++i;
            lines.lineEnds[i / 64] |= std::uint64_t{1} << (i % 64);
        } else if (specialBytes[block[i]]) {
            lines.oddBytes[i / 64] |= std::uint64_t{1} << (i % 64);
        }
    }
}

namespace marks_detail {
// The bits below byte limit of word.
constexpr std::uint64_t bitsBefore(std::size_t limit, std::size_t word) {
    if (limit >= word * 64 + 64) return ~std::uint64_t{0};
    if (limit <= word * 64) return 0;
    return (std::uint64_t{1} << (limit - word * 64)) - 1;
}
}  // namespace marks_detail

#if defined(__SSE2__)
namespace marks_detail {
// For the lookup of the special bytes by their low four bits: NUL, LF and
// CR at theirs, elsewhere a byte from 0x80 with those low bits, which no
// byte looking it up equals (a byte from 0x80 looks up 0), in both halves
// of 32 bytes.
inline constexpr std::array<std::uint8_t, 32> specialLookUpRow = [] {
    std::array<std::uint8_t, 32> row{};
    for (unsigned i = 0; i < row.size(); ++i) {
        const unsigned low = i % 16;
        row[i] = static_cast<std::uint8_t>(low == nul || low == lf || low == cr ? low : 0x80 | low);
    }
    return row;
}();

// markLinesWith for a block of size bytes, or of capacity bytes where whole.
template <std::size_t width, bool whole, class Keywords>
[[gnu::always_inline]] inline void markBlockLines(const std::uint8_t* block, std::size_t size, BlockMarks& lines,
                                                  const Keywords& keywords) {
    using Chars = typename Lanes<width>::Chars;
    std::array<std::uint64_t, BlockMarks::wordCount> candidates;
    std::uint64_t anyCandidate = 0;
    std::uint64_t crBelow = 0;  // the top CR of a CR LF of the word before
    Chars specialRow;
    if constexpr (width == 32) std::memcpy(&specialRow, specialLookUpRow.data(), sizeof specialRow);
    // Not unrolled over the words: that makes the code three times as big
    // for no gain.
    for (std::size_t word = 0; word < BlockMarks::wordCount; ++word) {
        std::uint64_t specials = 0, pairCrs = 0, maybe = 0;
        for (unsigned part = 0; part < 64 / width; ++part) {
            const std::uint8_t* at = block + word * 64 + width * part;
            Chars here;
            Chars next;
            std::memcpy(&here, at, sizeof here);
            std::memcpy(&next, at + 1, sizeof next);
            const Chars isCr = here == static_cast<char>(cr);
            Chars special;
            if constexpr (width == 32) {
                // Each byte looked up by its low four bits in a row that
                // holds NUL, LF and CR at theirs and no byte it could equal
                // elsewhere (a byte from 0x80 looks up 0): one lookup and
                // compare, and 0x1A, which shares LF's low bits, apart.
                Chars looked;
                Lanes<width>::lookUp(specialRow, here, looked);
                special = (here == looked) | (here == static_cast<char>(ctrlZ));
            } else {
                special = isCr | (here == static_cast<char>(lf)) | (here == static_cast<char>(nul)) |
                          (here == static_cast<char>(ctrlZ));
            }
            const unsigned shift = width * part;
            specials |= Lanes<width>::bits(special) << shift;
            pairCrs |= Lanes<width>::bits(isCr & (next == static_cast<char>(lf))) << shift;
            maybe |= keywords.candidates(at) << shift;
        }
        if constexpr (!whole) {
            // Nothing from the size on counts; a CR as the last byte has no LF.
            const std::uint64_t inBlock = bitsBefore(size, word);
            specials &= inBlock;
            maybe &= inBlock;
            pairCrs &= bitsBefore(size - 1, word);
        }
        const std::uint64_t ends = pairCrs << 1 | crBelow;
        crBelow = pairCrs >> 63;
        lines.lineEnds[word] = ends;
        lines.oddBytes[word] = specials & ~(pairCrs | ends);
        candidates[word] = maybe;
        anyCandidate |= maybe;
    }
    // The block's last byte has no LF behind it: a CR there was paired with
    // the byte behind the block above, and is odd (the LF's bit fell off
    // the top).
    if constexpr (whole) lines.oddBytes[BlockMarks::wordCount - 1] |= crBelow << 63;
    lines.keywordStarts.fill(0);
    lines.keywordStartWords = 0;
    if (anyCandidate == 0) return;
    unsigned candidateWords = 0;  // bit w set where word w holds a candidate
    for (std::size_t word = 0; word < BlockMarks::wordCount; ++word)
        candidateWords |= static_cast<unsigned>(candidates[word] != 0) << word;
    for (unsigned words = candidateWords; words != 0; words &= words - 1) {
        const auto word = static_cast<std::size_t>(std::countr_zero(words));
        for (std::uint64_t bits = candidates[word]; bits != 0; bits &= bits - 1) {
            const unsigned bit = static_cast<unsigned>(std::countr_zero(bits));
            if (keywords.holds(block, word * 64 + bit, size)) {
                lines.keywordStarts[word] |= std::uint64_t{1} << bit;
                lines.keywordStartWords |= 1u << word;
            }
        }
    }
}
}  // namespace marks_detail

// The same bits in one pass over the whole block, width bytes a step, each
// step compared whole and the top bits of its comparisons gathered into one
// bit each: the special bytes, the CRs with a LF behind them (the step one
// byte further on), and where keywords may start. keywords gives, for the
// step at a pointer, the bits where one may start (candidates, which may read
// up to BlockMarks::stepReach bytes behind the step), and whether one does
// (holds, given the block and its size); it is asked only where a candidate
// lies in the block. Reads block[0, BlockMarks::scanReach).
template <std::size_t width, class Keywords>
[[gnu::always_inline]] inline void markLinesWith(const std::uint8_t* block, std::size_t size, BlockMarks& lines,
                                                 const Keywords& keywords) {
    if (size >= BlockMarks::capacity) {
        marks_detail::markBlockLines<width, true>(block, BlockMarks::capacity, lines, keywords);
    } else if (size != 0) {
        marks_detail::markBlockLines<width, false>(block, size, lines, keywords);
    } else {
        lines = BlockMarks{};
    }
}
#endif

}  // namespace tolmar::conversion
