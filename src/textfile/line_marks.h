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

    // The first odd byte in [at, end), or end (end at most capacity).
    std::size_t firstOddByte(std::size_t at, std::size_t end) const { return firstOf(oddBytes, at, end); }
    // firstOddByte(0, end), the search a new block starts with, written for
    // that case: the words from the first on, each whole.
    std::size_t firstOddByteFromStart(std::size_t end) const {
        for (std::size_t word = 0; word < wordCount; ++word)
            if (oddBytes[word] != 0)
                return std::min(word * 64 + static_cast<std::size_t>(std::countr_zero(oddBytes[word])), end);
        return end;
    }
    // The first line end (the LF of a CR LF) in [at, end), or end.
    std::size_t firstLineEnd(std::size_t at, std::size_t end) const { return firstOf(lineEnds, at, end); }

    // The first line end at or behind at (below capacity), or capacity: no
    // line end is marked from the block's size on.
    std::size_t lineEndFrom(std::size_t at) const {
        // Nearly always in at's own word.
        if (const std::uint64_t bits = lineEnds[at / 64] >> (at % 64); bits != 0)
            return at + static_cast<std::size_t>(std::countr_zero(bits));
        for (std::size_t word = at / 64 + 1; word < wordCount; ++word)
            if (lineEnds[word] != 0) return word * 64 + static_cast<std::size_t>(std::countr_zero(lineEnds[word]));
        return capacity;
    }

    // Just behind the last line end in [from, limit), or from if there is
    // none (limit at most capacity).
    std::size_t behindLastLineEnd(std::size_t from, std::size_t limit) const {
        if (limit <= from) return from;
        const std::size_t last = limit - 1;
        const auto behind = [from](std::size_t found) { return found >= from ? found + 1 : from; };
        // Nearly always in the word of the byte before limit: its bits up to
        // that byte, shifted to the top.
        if (const std::uint64_t bits = lineEnds[last / 64] << (63 - last % 64); bits != 0)
            return behind(last - static_cast<std::size_t>(std::countl_zero(bits)));
        for (std::size_t word = last / 64; word-- > from / 64;)
            if (lineEnds[word] != 0)
                return behind(word * 64 + 63 - static_cast<std::size_t>(std::countl_zero(lineEnds[word])));
        return from;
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

}  // namespace tolmar::textfile
