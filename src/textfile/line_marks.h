#pragma once

// The lines of one block of a disk file as marks: where they end with
// CR LF, and where the block holds an odd byte, one that only readLine
// reads right (NUL, a CR or LF not in a CR LF, 0x1A). Made once per block
// in one pass, so that a run of whole lines is found by counting bits, not
// by reading bytes again.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/vector_lanes.h"
#include "textfile/line_end_scan.h"

namespace tolmar::textfile {

// One bit per byte of the block: bit i % 64 of word i / 64 for byte i.
struct LineMarks {
    static constexpr std::size_t capacity = 512;
    static constexpr std::size_t wordCount = capacity / 64;
    // The marking reads this many bytes from the block's start whatever its
    // size (the LF of a CR LF one byte on); the bytes from the size on do
    // not count.
    static constexpr std::size_t scanReach = capacity + 1;
    // The LF of each CR LF inside the block: the last byte of a line.
    std::array<std::uint64_t, wordCount> lineEnds{};
    // The odd bytes: NUL, a LF or CR not in a CR LF (a CR as the block's
    // last byte among them), 0x1A.
    std::array<std::uint64_t, wordCount> oddBytes{};

    // Whether the block holds an odd byte: most hold none.
    bool holdsOddByte() const {
        std::uint64_t any = 0;
        for (const std::uint64_t word : oddBytes) any |= word;
        return any != 0;
    }
    // The first odd byte in [at, end), or end (end at most capacity).
    std::size_t firstOddByte(std::size_t at, std::size_t end) const { return firstOf(oddBytes, at, end); }
    // The first line end (the LF of a CR LF) in [at, end), or end.
    std::size_t firstLineEnd(std::size_t at, std::size_t end) const { return firstOf(lineEnds, at, end); }

    // Just behind the last line end in [from, limit), or from if there is
    // none (limit at most capacity).
    std::size_t behindLastLineEnd(std::size_t from, std::size_t limit) const {
        if (limit <= from) return from;
        std::size_t word = (limit - 1) / 64;
        // The bits of that word up to limit - 1.
        std::uint64_t bits = lineEnds[word] & ~std::uint64_t{0} >> (63 - (limit - 1) % 64);
        const std::size_t fromWord = from / 64;
        while (bits == 0) {
            if (word == fromWord) return from;
            bits = lineEnds[--word];
        }
        const std::size_t found = word * 64 + 63 - static_cast<std::size_t>(std::countl_zero(bits));
        return found >= from ? found + 1 : from;
    }

private:
    static std::size_t firstOf(const std::array<std::uint64_t, wordCount>& marks, std::size_t at, std::size_t end) {
        if (at >= end) return end;
        std::size_t word = at / 64;
        std::uint64_t bits = marks[word] & (~std::uint64_t{0} << (at % 64));
        const std::size_t endWord = (end - 1) / 64;
        while (bits == 0) {
            if (word == endWord) return end;
            bits = marks[++word];
        }
        return std::min(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)), end);
    }
};

// The marks of block[0, size), one byte at a time: the reference the
// marking in steps is checked against.
inline void markLinesPlain(const std::uint8_t* block, std::size_t size, LineMarks& marks) {
    marks.lineEnds.fill(0);
    marks.oddBytes.fill(0);
    if (size > LineMarks::capacity) size = LineMarks::capacity;
    for (std::size_t i = 0; i < size; ++i) {
        if (block[i] == cr && i + 1 < size && block[i + 1] == lf) {
            ++i;
            marks.lineEnds[i / 64] |= std::uint64_t{1} << (i % 64);
        } else if (specialBytes[block[i]]) {
            marks.oddBytes[i / 64] |= std::uint64_t{1} << (i % 64);
        }
    }
}

// The bits below byte limit of word.
constexpr std::uint64_t bitsBefore(std::size_t limit, std::size_t word) {
    if (limit >= word * 64 + 64) return ~std::uint64_t{0};
    if (limit <= word * 64) return 0;
    return (std::uint64_t{1} << (limit - word * 64)) - 1;
}

using LineMarking = void (*)(const std::uint8_t* block, std::size_t size, LineMarks& marks);

// The marks of block[0, size) (size at most 512) in width-byte steps: 16
// (SSE2) or 32 (AVX2, only where wideLanesAvailable()); the widest this
// CPU has, taken once. Each reads block[0, LineMarks::scanReach).
void markLines16(const std::uint8_t* block, std::size_t size, LineMarks& marks);
void markLines32(const std::uint8_t* block, std::size_t size, LineMarks& marks);
LineMarking widestLineMarking();

// A reader of a disk file's blocks that marks more in each block than its
// lines, in the same pass: it is given each block as it is read, and makes
// the block's line marks along with its own.
class LineMarker {
public:
    virtual void markLines(const std::uint8_t* block, std::size_t size, LineMarks& marks) = 0;

protected:
    ~LineMarker() = default;
};

#if defined(__SSE2__)
namespace marking_detail {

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

// markLinesAnd for a block of size bytes; whole: it is 512 bytes.
template <std::size_t width, bool whole, class Other>
[[gnu::always_inline]] inline void markLinesIn(const std::uint8_t* block, std::size_t size, LineMarks& marks,
                                               Other& other) {
    using Chars = typename Lanes<width>::Chars;
    std::uint64_t crBelow = 0;  // the top CR of a CR LF of the word before
    Chars specialRow;
    if constexpr (width == 32) std::memcpy(&specialRow, specialLookUpRow.data(), sizeof specialRow);
    for (std::size_t word = 0; word < LineMarks::wordCount; ++word) {
        std::uint64_t specials = 0, pairCrs = 0, others = 0;
        for (unsigned part = 0; part < 64 / width; ++part) {
            const std::uint8_t* at = block + word * 64 + width * part;
            Chars here;
            Chars next;
            std::memcpy(&here, at, sizeof here);
            std::memcpy(&next, at + 1, sizeof next);
            const unsigned shift = width * part;
            others |= other.step(here) << shift;
            const Chars isCr = here == static_cast<char>(cr);
            Chars special;
            if constexpr (width == 32) {
                // Each byte looked up by its low four bits in a row that
                // holds NUL, LF and CR at theirs: one lookup and compare,
                // and 0x1A, which shares LF's low bits, apart.
                Chars looked;
                Lanes<width>::lookUp(specialRow, here, looked);
                special = (here == looked) | (here == static_cast<char>(ctrlZ));
            } else {
                special = isCr | (here == static_cast<char>(lf)) | (here == static_cast<char>(nul)) |
                          (here == static_cast<char>(ctrlZ));
            }
            specials |= Lanes<width>::bits(special) << shift;
            pairCrs |= Lanes<width>::bits(isCr & (next == static_cast<char>(lf))) << shift;
        }
        if constexpr (!whole) {
            // Nothing from the size on counts; a CR as the last byte has no LF.
            const std::uint64_t inBlock = bitsBefore(size, word);
            specials &= inBlock;
            others &= inBlock;
            pairCrs &= bitsBefore(size - 1, word);
        }
        const std::uint64_t ends = pairCrs << 1 | crBelow;
        crBelow = pairCrs >> 63;
        marks.lineEnds[word] = ends;
        marks.oddBytes[word] = specials & ~(pairCrs | ends);
        other.word(word, others);
    }
    // The block's last byte has no LF behind it: a CR there was paired with
    // the byte behind the block above, and is odd (the LF's bit fell off
    // the top).
    if constexpr (whole) marks.oddBytes[LineMarks::wordCount - 1] |= crBelow << 63;
}

}  // namespace marking_detail

// The marks of block[0, size) (size at most 512) in width-byte steps, and
// in the same pass the marks of other, from the same bytes: other.step
// gives for the width bytes of each step (a Lanes<width>::Chars) one bit
// each, other.word(word, bits) takes each word's 64 bits in turn, those
// from size on cleared (all of them for an empty block). Reads
// block[0, LineMarks::scanReach).
template <std::size_t width, class Other>
[[gnu::always_inline]] inline void markLinesAnd(const std::uint8_t* block, std::size_t size, LineMarks& marks,
                                                Other& other) {
    if (size >= LineMarks::capacity) {
        marking_detail::markLinesIn<width, true>(block, size, marks, other);
    } else if (size != 0) {
        marking_detail::markLinesIn<width, false>(block, size, marks, other);
    } else {
        marks = LineMarks{};
        for (std::size_t word = 0; word < LineMarks::wordCount; ++word) other.word(word, 0);
    }
}
#endif

}  // namespace tolmar::textfile
