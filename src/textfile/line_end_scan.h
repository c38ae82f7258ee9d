#pragma once

// The scan for the bytes that interrupt a run of plain line bytes: NUL (left
// out), LF, CR (a line end) and 0x1A (the end of the data). Reading a line
// copies everything before the first of them at once; taking the lines of
// a block where they stand marks them in the whole block at once.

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

#if defined(__GNUC__)
// Sixteen bytes as one value, compared byte by byte in one step.
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
#endif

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

// The first special byte in [at, end), or end. Where the compiler offers
// vectors, sixteen bytes are compared with the four special bytes at a
// time (with SSE2, the matches gathered into one bit each); otherwise
// eight, first whether any is below 0x20 (plain text seldom holds one, a
// line end always does), then which of them is special.
[[gnu::always_inline]] inline const std::uint8_t* findSpecial(const std::uint8_t* at, const std::uint8_t* end) {
    using namespace scan_detail;
    if constexpr (std::endian::native == std::endian::little) {
#if defined(__SSE2__)
        if (specialInSteps<16>(at, end)) return at;
#elif defined(__GNUC__)
        for (; end - at >= 16; at += 16) {
            Bytes16 bytes;
            std::memcpy(&bytes, at, sizeof bytes);
            const auto found = (bytes == nul) | (bytes == lf) | (bytes == cr) | (bytes == ctrlZ);
            std::uint64_t halves[2];
            std::memcpy(halves, &found, sizeof halves);
            if ((halves[0] | halves[1]) != 0)
                return halves[0] != 0 ? at + std::countr_zero(halves[0]) / 8 : at + 8 + std::countr_zero(halves[1]) / 8;
        }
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

#if defined(__SSE2__)
// The same, 32 bytes at a time (for a CPU with AVX2), the rest as above.
[[gnu::target("avx2"), gnu::flatten]] inline const std::uint8_t* findSpecial32(const std::uint8_t* at,
                                                                              const std::uint8_t* end) {
    if (scan_detail::specialInSteps<32>(at, end)) return at;
    return findSpecial(at, end);
}
#endif

// findSpecial in the widest steps this CPU takes.
inline const std::uint8_t* findSpecialWide(const std::uint8_t* at, const std::uint8_t* end) {
#if defined(__SSE2__)
    if (wideLanesAvailable()) return findSpecial32(at, end);
#endif
    return findSpecial(at, end);
}

// The line ends and the other special bytes of one block, one bit per
// byte (bit i % 64 of word i / 64 for byte i). Made once per block, so that
// runs of plain lines are found by counting bits, not by reading bytes again.
struct BlockLines {
    static constexpr std::size_t capacity = 512;
    static constexpr std::size_t wordCount = capacity / 64;
    // The LF of each CR LF inside the block: the last byte of a line.
    std::array<std::uint64_t, wordCount> lineEnds{};
    // Every other special byte: NUL, a LF or CR not in a CR LF (a CR at
    // the block's end among them), 0x1A.
    std::array<std::uint64_t, wordCount> stops{};

    // The first stop in [at, end), or end.
    std::size_t firstStop(std::size_t at, std::size_t end) const { return firstOf(stops, at, end); }
    // The first line end (the LF of a CR LF) in [at, end), or end.
    std::size_t firstLineEnd(std::size_t at, std::size_t end) const { return firstOf(lineEnds, at, end); }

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
        const std::size_t found = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        return found < end ? found : end;
    }
};

// The bits of block[0, size) one byte at a time: the reference the fast
// marking is checked against.
inline void markLinesPlain(const std::uint8_t* block, std::size_t size, BlockLines& lines) {
    lines.lineEnds.fill(0);
    lines.stops.fill(0);
    if (size > BlockLines::capacity) size = BlockLines::capacity;
    for (std::size_t i = 0; i < size; ++i) {
        if (block[i] == cr && i + 1 < size && block[i + 1] == lf) {
            ++i;
            lines.lineEnds[i / 64] |= std::uint64_t{1} << (i % 64);
        } else if (specialBytes[block[i]]) {
            lines.stops[i / 64] |= std::uint64_t{1} << (i % 64);
        }
    }
}

#if defined(__SSE2__)
// The same bits, width bytes at a time: compared whole, and their top bits
// gathered into one bit each.
template <std::size_t width>
[[gnu::always_inline]] inline void markLinesWith(const std::uint8_t* block, std::size_t size, BlockLines& lines) {
    using Chars = typename Lanes<width>::Chars;
    if (size > BlockLines::capacity) size = BlockLines::capacity;
    std::array<std::uint64_t, BlockLines::wordCount> crs{};
    std::array<std::uint64_t, BlockLines::wordCount> lfs{};
    std::array<std::uint64_t, BlockLines::wordCount> others{};
    // Whole words of 64 bytes.
    std::size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        std::uint64_t crBits = 0, lfBits = 0, otherBits = 0;
        for (unsigned part = 0; part < 64 / width; ++part) {
            Chars bytes;
            std::memcpy(&bytes, block + i + width * part, sizeof bytes);
            const unsigned shift = width * part;
            crBits |= Lanes<width>::bits(bytes == static_cast<char>(cr)) << shift;
            lfBits |= Lanes<width>::bits(bytes == static_cast<char>(lf)) << shift;
            otherBits |=
                Lanes<width>::bits((bytes == static_cast<char>(nul)) | (bytes == static_cast<char>(ctrlZ))) << shift;
        }
        crs[i / 64] = crBits;
        lfs[i / 64] = lfBits;
        others[i / 64] = otherBits;
    }
    // The rest (the last block of a file), byte by byte.
    for (; i < size; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        if (block[i] == cr) crs[i / 64] |= bit;
        else if (block[i] == lf) lfs[i / 64] |= bit;
        else if (block[i] == nul || block[i] == ctrlZ) others[i / 64] |= bit;
    }
    // A CR LF: the CR's bit with the LF's one place above it, also across
    // two words.
    for (std::size_t word = 0; word < BlockLines::wordCount; ++word) {
        const std::uint64_t lfAbove = lfs[word] >> 1 | (word + 1 < BlockLines::wordCount ? lfs[word + 1] << 63 : 0);
        const std::uint64_t crBelow = crs[word] << 1 | (word > 0 ? crs[word - 1] >> 63 : 0);
        const std::uint64_t pairCrs = crs[word] & lfAbove;
        const std::uint64_t pairLfs = lfs[word] & crBelow;
        lines.lineEnds[word] = pairLfs;
        lines.stops[word] = (crs[word] & ~pairCrs) | (lfs[word] & ~pairLfs) | others[word];
    }
}

// Each width on its own, for the choice below and for the tests (the wide
// one only where wideLanesAvailable(); without SSE2 both are the plain one).
inline void markLines16(const std::uint8_t* block, std::size_t size, BlockLines& lines) {
    markLinesWith<16>(block, size, lines);
}
[[gnu::target("avx2"), gnu::flatten]] inline void markLines32(const std::uint8_t* block, std::size_t size,
                                                             BlockLines& lines) {
    markLinesWith<32>(block, size, lines);
}
#else
inline void markLines16(const std::uint8_t* block, std::size_t size, BlockLines& lines) {
    markLinesPlain(block, size, lines);
}
inline void markLines32(const std::uint8_t* block, std::size_t size, BlockLines& lines) {
    markLinesPlain(block, size, lines);
}
#endif

// The same bits, 32 bytes at a time where the CPU has AVX2, else sixteen
// where the compiler offers SSE2 (x86-64, MinGW included), both through its
// vector extension, else one byte at a time.
inline void markLines(const std::uint8_t* block, std::size_t size, BlockLines& lines) {
#if defined(__SSE2__)
    if (wideLanesAvailable()) markLines32(block, size, lines);
    else markLines16(block, size, lines);
#else
    markLinesPlain(block, size, lines);
#endif
}

}  // namespace tolmar::textfile
