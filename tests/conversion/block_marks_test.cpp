#include "conversion/block_marks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace tolmar::conversion {
namespace {

// Places for the marking to find in the tests: an 'x' with a 'y' behind it
// is a candidate, and one is a place when its 'y' lies in the block. The
// marking must find the candidates itself, and ask only about those in the
// block.
constexpr bool xyAt(const std::uint8_t* block, std::size_t at, std::size_t size) {
    return at + 1 < size && block[at] == 'x' && block[at + 1] == 'y';
}

#if defined(__SSE2__)
template <std::size_t width>
struct XyPlaces {
    using Chars = typename Lanes<width>::Chars;
    std::uint64_t candidates(const std::uint8_t* step) const {
        Chars here;
        Chars next;
        std::memcpy(&here, step, sizeof here);
        std::memcpy(&next, step + 1, sizeof next);
        return Lanes<width>::bits((here == 'x') & (next == 'y'));
    }
    bool holds(const std::uint8_t*, std::size_t at, std::size_t size) const {
        EXPECT_LT(at, size) << "asked about a place outside the block";
        return at + 1 < size;
    }
};

void markXy16(const std::uint8_t* block, std::size_t size, BlockMarks& marks) {
    markKeywordsWith<16>(block, size, marks, XyPlaces<16>{});
}
[[gnu::target("avx2"), gnu::flatten]] void markXy32(const std::uint8_t* block, std::size_t size,
                                                    BlockMarks& marks) {
    markKeywordsWith<32>(block, size, marks, XyPlaces<32>{});
}
#endif

struct Marking {
    const char* name;
    void (*mark)(const std::uint8_t*, std::size_t, BlockMarks&);
};

// Every width of the marking this CPU can run: the 32-byte one is left out
// where the CPU lacks AVX2.
std::vector<Marking> markings() {
    std::vector<Marking> all;
#if defined(__SSE2__)
    all.push_back({"16 bytes at a time", markXy16});
    if (wideLanesAvailable()) all.push_back({"32 bytes at a time", markXy32});
#endif
    return all;
}

// Blocks of every size up to 512 with places among them (also across each
// 64-byte word and each step of every width, and at the block's end with
// the rest of the place behind it), at random places, the bytes behind the
// block random too: each width of the marking gives the bits of the
// place-by-place one.
TEST(BlockMarks, MarkingOfEveryWidthAgreesWithThePlaceByPlaceMarking) {
    if (markings().empty()) GTEST_SKIP() << "no vector marking on this compiler";
    std::mt19937 random(7);
    const std::uint8_t bytes[] = {'x', 'y', 'x', 'y', 0x8D, 0x9A, 0x2A, 0x1D, 0xFA, 0x80, 0x0D, 0x0A};
    std::array<std::uint8_t, BlockMarks::scanReach> block;
    for (int round = 0; round < 4000; ++round) {
        // Every size, then whole blocks, then any.
        const std::size_t size = round < 513 ? static_cast<std::size_t>(round) : round < 540 ? 512 : random() % 513;
        const unsigned density = 1 + random() % 8;  // one byte in this many is x or y
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = random() % density == 0 ? bytes[random() % 4] : bytes[4 + random() % 8];
        if (round % 2 == 0)
            for (std::size_t word = 1; word < BlockMarks::wordCount; ++word) block[64 * word - 1] = 'x', block[64 * word] = 'y';
        if (round % 4 == 1)
            for (std::size_t step = 16; step < BlockMarks::capacity; step += 32) block[step - 1] = 'x', block[step] = 'y';
        if (size >= 1 && round % 7 == 0) block[size - 1] = 'x', block[size] = 'y';
        if (size >= 2 && round % 3 == 0) block[size - 2] = 'x', block[size - 1] = 'y';
        BlockMarks plain;
        markKeywordsPlain(size, plain, [&](std::size_t at) { return xyAt(block.data(), at, size); });
        for (const Marking& marking : markings()) {
            BlockMarks fast;
            fast.keywordStarts.fill(~std::uint64_t{0});  // what a block before left
            fast.keywordStartWords = ~0u;
            marking.mark(block.data(), size, fast);
            ASSERT_EQ(fast.keywordStarts, plain.keywordStarts) << marking.name << ", round " << round << ", size " << size;
            ASSERT_EQ(fast.keywordStartWords, plain.keywordStartWords) << marking.name << ", round " << round << ", size " << size;
        }
    }
}

// The look-up over the bits against a walk over every place.
TEST(BlockMarks, LookUpAgreesWithAWalkOverTheBits) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        BlockMarks marks;
        for (std::size_t word = 0; word < BlockMarks::wordCount; ++word) {
            marks.keywordStarts[word] = random() % 3 == 0 ? (std::uint64_t{random()} << 32 | random()) & random() & random() : 0;
            if (marks.keywordStarts[word] != 0) marks.keywordStartWords |= 1u << word;
        }
        for (std::size_t from = 0; from <= BlockMarks::capacity; from += 1 + random() % 9) {
            for (std::size_t end = from; end <= BlockMarks::capacity; end += 1 + random() % 13) {
                std::size_t place = from;
                while (place < end && (marks.keywordStarts[place / 64] >> (place % 64) & 1) == 0) ++place;
                ASSERT_EQ(marks.firstKeywordStart(from, end), place) << from << " " << end;
            }
        }
    }
}

}  // namespace
}  // namespace tolmar::conversion
