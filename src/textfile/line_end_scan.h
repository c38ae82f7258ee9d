#pragma once

// The scan for the bytes that interrupt a run of plain line bytes: NUL (left
// out), LF, CR (a line end) and 0x1A (the end of the data). Reading a line
// copies everything before the first of them at once.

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


}  // namespace tolmar::textfile
