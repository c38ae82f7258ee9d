#pragma once

// Bytes compared sixteen or thirty-two at a time through the compiler's
// vector extension, for the scans over each 512-byte block. Sixteen is SSE2,
// which every x86-64 CPU has; thirty-two is AVX2, taken only where the CPU
// running us has it (asked once). A scan is written once over the width and
// used with Lanes<16> in a plain function and with Lanes<32> in one marked
// [[gnu::target("avx2"), gnu::flatten]]: everything that calls is inlined
// into it and so compiled for AVX2, and no vector of 32 bytes crosses a
// call (the helpers take them by reference).

#include <cstddef>
#include <cstdint>

namespace tolmar {

#if defined(__SSE2__)

template <std::size_t width>
struct Lanes;

template <>
struct Lanes<16> {
    typedef char Chars __attribute__((vector_size(16)));
    // The top bit of each byte of a comparison, one bit each.
    static std::uint64_t bits(const Chars& found) {
        return static_cast<std::uint32_t>(__builtin_ia32_pmovmskb128(found)) & 0xFFFFu;
    }
};

template <>
struct Lanes<32> {
    typedef char Chars __attribute__((vector_size(32)));
    [[gnu::target("avx2")]] static std::uint64_t bits(const Chars& found) {
        return static_cast<std::uint32_t>(__builtin_ia32_pmovmskb256(found));
    }
    // Each byte of indices replaced by the byte of row (in the same half of
    // sixteen) that its low four bits pick, by 0 where it is 0x80 or more.
    [[gnu::target("avx2")]] static void lookUp(const Chars& row, const Chars& indices, Chars& result) {
        result = __builtin_ia32_pshufb256(row, indices);
    }
};

namespace lanes_detail {
// Asked once, before main, so that each scan's choice is one load and no
// guard of a static.
inline const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
}  // namespace lanes_detail

// Whether this CPU has AVX2.
inline bool wideLanesAvailable() { return lanes_detail::wide; }
#else
inline bool wideLanesAvailable() { return false; }
#endif

}  // namespace tolmar
