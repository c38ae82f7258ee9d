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
// CPUID of the leaf (sub-leaf 0): eax, ebx, ecx, edx.
inline void cpuid(unsigned leaf, unsigned (&r)[4]) {
    __asm__("cpuid" : "=a"(r[0]), "=b"(r[1]), "=c"(r[2]), "=d"(r[3]) : "a"(leaf), "c"(0u));
}
}  // namespace lanes_detail

// Whether this CPU has AVX2 and the system keeps its registers. Asked where
// the loop starts, not before main as __builtin_cpu_supports has libgcc do
// for every start: there its dozen CPUID instructions, each one a trip out
// of a virtual machine, cost the start some 20 us.
inline bool wideLanesAvailable() {
    unsigned r[4];
    lanes_detail::cpuid(0, r);
    if (r[0] < 7) return false;
    lanes_detail::cpuid(1, r);
    constexpr unsigned osxsave = 1u << 27, avx = 1u << 28;
    if ((r[2] & (osxsave | avx)) != (osxsave | avx)) return false;
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0u));
    (void)high;
    if ((low & 6u) != 6u) return false;  // the XMM and YMM state saved
    lanes_detail::cpuid(7, r);
    return (r[1] & (1u << 5)) != 0;
}
#else
inline bool wideLanesAvailable() { return false; }
#endif

}  // namespace tolmar
