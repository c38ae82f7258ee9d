#pragma once

// The scan for the bytes that interrupt a run of plain line bytes: NUL (left
// out), LF, CR (a line end) and 0x1A (the end of the data). Reading a line
// copies everything before the first of them at once; taking the lines of
// a block where they stand marks them in the whole block at once.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/vector_lanes.h"

namespace tolmar::textfile {

inline constexpr std::uint8_t nul = 0x00;
inline constexpr std::uint8_t lf = 0x0A;
inline constexpr std::uint8_t cr = 0x0D;
inline constexpr std::uint8_t ctrlZ = 0x1A;

inline constexpr std::array<bool, 256> specialBytes = [] {
    std::array<bool, 256> table{};
    table[nul] = table[lf] = table[cr] = table[ctrlZ] = true;
    return table;
}();

// The first special byte in [at, end), or end, one byte at a time: the
// reference the fast scan is checked against.
inline const std::uint8_t* findSpecialPlain(const std::uint8_t* at, const std::uint8_t* end) {
    while (at != end && !specialBytes[*at]) ++at;
    return at;
}

namespace scan_detail {

inline constexpr std::uint64_t everyByte = 0x0101010101010101u;
inline constexpr std::uint64_t highBits = 0x8080808080808080u;

// The high bit of each byte of word that may be zero. The first zero byte
// (lowest address on a little-endian machine) is always flagged exactly;
// a byte above it may be flagged falsely.
constexpr std::uint64_t zeroBytes(std::uint64_t word) { return (word - everyByte) & ~word & highBits; }

#if defined(__SSE2__)
// Moves at, width bytes a step, to the first special byte before end: true
// when there is one in the steps that fit, false with at at the first byte
// after them.
template <std::size_t width>
[[gnu::always_inline]] inline bool specialInSteps(const std::uint8_t*& at, const std::uint8_t* end) {
    using Chars = typename Lanes<width>::Chars;
    for (; static_cast<std::size_t>(end - at) >= width; at += width) {
        Chars bytes;
        std::memcpy(&bytes, at, sizeof bytes);
        const Chars found = (bytes == static_cast<char>(nul)) | (bytes == static_cast<char>(lf)) |
                            (bytes == static_cast<char>(cr)) | (bytes == static_cast<char>(ctrlZ));
        if (const std::uint64_t bits = Lanes<width>::bits(found); bits != 0) {
            at += std::countr_zero(bits);
            return true;
        }
    }
    return false;
}
#endif

}  // namespace scan_detail

// The first special byte in [at, end), or end. With SSE2, sixteen bytes are
// compared with the four special bytes at a time, the matches gathered into
// one bit each; otherwise eight, first whether any is below 0x20 (plain
// text seldom holds one, a line end always does), then which is special.
[[gnu::always_inline]] inline const std::uint8_t* findSpecial(const std::uint8_t* at, const std::uint8_t* end) {
    using namespace scan_detail;
    if constexpr (std::endian::native == std::endian::little) {
#if defined(__SSE2__)
        if (specialInSteps<16>(at, end)) return at;
#endif
        for (std::size_t left = static_cast<std::size_t>(end - at); left >= 8; left -= 8, at += 8) {
            std::uint64_t word;
            std::memcpy(&word, at, sizeof word);
            if (((word - everyByte * 0x20) & ~word & highBits) != 0) {
                const std::uint64_t found = zeroBytes(word) | zeroBytes(word ^ (everyByte * lf)) |
                                            zeroBytes(word ^ (everyByte * cr)) |
                                            zeroBytes(word ^ (everyByte * ctrlZ));
                if (found != 0) return at + std::countr_zero(found) / 8;
            }
        }
    }
    return findSpecialPlain(at, end);
}

// The line ends and the other special bytes of one block, one bit per
// byte (bit i % 64 of word i / 64 for byte i), and the places in it that
// the caller of the marking asked for. Made once per block, so that runs of
// plain lines and the places are found by counting bits, not by reading
// bytes again.
struct BlockLines {
    static constexpr std::size_t capacity = 512;
    static constexpr std::size_t wordCount = capacity / 64;
    // How far behind a step the marking may read: the LF of a CR LF one
    // byte on, and what the places' test looks at (up to three bytes on).
    static constexpr std::size_t stepReach = 3;
    // The marking reads this many bytes from the block's start whatever its
    // size; the bytes from the size on do not count.
    static constexpr std::size_t scanReach = capacity + stepReach;
    // The LF of each CR LF inside the block: the last byte of a line.
    std::array<std::uint64_t, wordCount> lineEnds{};
    // Every other special byte: NUL, a LF or CR not in a CR LF (a CR at
    // the block's end among them), 0x1A.
    std::array<std::uint64_t, wordCount> stops{};
    // The places asked for: where what was sought starts and lies whole
    // inside the block. They are few, often none: bit w of placeWords is
    // set where word w holds one, so that finding the next skips the rest.
    std::array<std::uint64_t, wordCount> places{};
    unsigned placeWords = 0;

    // The first stop in [at, end), or end.
    std::size_t firstStop(std::size_t at, std::size_t end) const { return firstOf(stops, at, end); }
    // The first line end (the LF of a CR LF) in [at, end), or end.
    std::size_t firstLineEnd(std::size_t at, std::size_t end) const { return firstOf(lineEnds, at, end); }
    // The first place in [at, end), or end.
    std::size_t firstPlace(std::size_t at, std::size_t end) const {
        if (at >= end || at >= capacity) return end;
        std::size_t word = at / 64;
        std::uint64_t bits = places[word] & (~std::uint64_t{0} << (at % 64));
        if (bits == 0) {
            const unsigned later = placeWords & (~0u << (word + 1));
            if (later == 0) return end;
            word = static_cast<std::size_t>(std::countr_zero(later));
            bits = places[word];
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

// The bits of block[0, size) one byte at a time, a place wherever
// placeAt(at) holds: the reference the fast marking is checked against.
template <class PlaceAt>
inline void markLinesPlain(const std::uint8_t* block, std::size_t size, BlockLines& lines, PlaceAt&& placeAt) {
    lines.lineEnds.fill(0);
    lines.stops.fill(0);
    lines.places.fill(0);
    lines.placeWords = 0;
    if (size > BlockLines::capacity) size = BlockLines::capacity;
    for (std::size_t i = 0; i < size; ++i) {
        if (placeAt(i)) {
            lines.places[i / 64] |= std::uint64_t{1} << (i % 64);
            lines.placeWords |= 1u << (i / 64);
        }
    }
    for (std::size_t i = 0; i < size; ++i) {
        if (block[i] == cr && i + 1 < size && block[i + 1] == lf) {
            ++i;
            lines.lineEnds[i / 64] |= std::uint64_t{1} << (i % 64);
        } else if (specialBytes[block[i]]) {
            lines.stops[i / 64] |= std::uint64_t{1} << (i % 64);
        }
    }
}

namespace scan_detail {
// The bits below byte limit of word.
constexpr std::uint64_t bitsBefore(std::size_t limit, std::size_t word) {
    if (limit >= word * 64 + 64) return ~std::uint64_t{0};
    if (limit <= word * 64) return 0;
    return (std::uint64_t{1} << (limit - word * 64)) - 1;
}
}  // namespace scan_detail

#if defined(__SSE2__)
namespace scan_detail {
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
template <std::size_t width, bool whole, class Places>
[[gnu::always_inline]] inline void markBlockLines(const std::uint8_t* block, std::size_t size, BlockLines& lines,
                                                  const Places& places) {
    using Chars = typename Lanes<width>::Chars;
    std::array<std::uint64_t, BlockLines::wordCount> candidates;
    std::uint64_t anyCandidate = 0;
    std::uint64_t crBelow = 0;  // the top CR of a CR LF of the word before
    Chars specialRow;
    if constexpr (width == 32) std::memcpy(&specialRow, specialLookUpRow.data(), sizeof specialRow);
    // Not unrolled over the words: so unrolled, the 32-byte marking's code
    // took 8 KB in place of 2.8 KB, and a run on a realistic source about
    // 1 % more time, for a few instructions fewer.
    for (std::size_t word = 0; word < BlockLines::wordCount; ++word) {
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
            maybe |= places.candidates(at) << shift;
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
        lines.stops[word] = specials & ~(pairCrs | ends);
        candidates[word] = maybe;
        anyCandidate |= maybe;
    }
    // The block's last byte has no LF behind it: a CR there was paired with
    // the byte behind the block above, and is a stop (the LF's bit fell off
    // the top).
    if constexpr (whole) lines.stops[BlockLines::wordCount - 1] |= crBelow << 63;
    lines.places.fill(0);
    lines.placeWords = 0;
    if (anyCandidate == 0) return;
    unsigned candidateWords = 0;  // bit w set where word w holds a candidate
    for (std::size_t word = 0; word < BlockLines::wordCount; ++word)
        candidateWords |= static_cast<unsigned>(candidates[word] != 0) << word;
    for (unsigned words = candidateWords; words != 0; words &= words - 1) {
        const auto word = static_cast<std::size_t>(std::countr_zero(words));
        for (std::uint64_t bits = candidates[word]; bits != 0; bits &= bits - 1) {
            const unsigned bit = static_cast<unsigned>(std::countr_zero(bits));
            if (places.holds(block, word * 64 + bit, size)) {
                lines.places[word] |= std::uint64_t{1} << bit;
                lines.placeWords |= 1u << word;
            }
        }
    }
}
}  // namespace scan_detail

// The same bits in one pass over the whole block, width bytes a step, each
// step compared whole and the top bits of its comparisons gathered into one
// bit each: the special bytes, the CRs with a LF behind them (the step one
// byte further on), and where places may start. places gives, for the step
// at a pointer, the bits where a place may start (candidates, which may read
// up to BlockLines::stepReach bytes behind the step), and whether one does
// (holds, given the block and its size); it is asked only where a candidate
// lies in the block. Reads block[0, BlockLines::scanReach).
template <std::size_t width, class Places>
[[gnu::always_inline]] inline void markLinesWith(const std::uint8_t* block, std::size_t size, BlockLines& lines,
                                                 const Places& places) {
    if (size >= BlockLines::capacity) {
        scan_detail::markBlockLines<width, true>(block, BlockLines::capacity, lines, places);
    } else if (size != 0) {
        scan_detail::markBlockLines<width, false>(block, size, lines, places);
    } else {
        lines = BlockLines{};
    }
}
#endif

}  // namespace tolmar::textfile
