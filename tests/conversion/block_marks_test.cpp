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

void markXy16(const std::uint8_t* block, std::size_t size, BlockMarks& lines) {
    markLinesWith<16>(block, size, lines, XyPlaces<16>{});
}
[[gnu::target("avx2"), gnu::flatten]] void markXy32(const std::uint8_t* block, std::size_t size,
                                                    BlockMarks& lines) {
    markLinesWith<32>(block, size, lines, XyPlaces<32>{});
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

// Blocks of every size up to 512 with the special bytes, CR LF pairs and
// places among them (also across each 64-byte word and each step of every
// width, and at the block's end with the rest of the pair behind it), at
// random places, the bytes behind the block random too: each width of the
// marking gives the bits of the byte-by-byte one.
TEST(BlockMarks, MarkingOfEveryWidthAgreesWithTheByteByByteMarking) {
    if (markings().empty()) GTEST_SKIP() << "no vector marking on this compiler";
    std::mt19937 random(7);
    const std::uint8_t bytes[] = {nul, lf, cr, ctrlZ, 'x', 'y', 0x8D, 0x9A, 0x2A, 0x1D, 0xFA, 0x80};
    std::array<std::uint8_t, BlockMarks::scanReach> block;
    for (int round = 0; round < 4000; ++round) {
        // Every size, then whole blocks, then any.
        const std::size_t size = round < 513 ? static_cast<std::size_t>(round) : round < 540 ? 512 : random() % 513;
        const unsigned density = 1 + random() % 8;  // one byte in this many is special
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = random() % density == 0 ? bytes[random() % 4] : bytes[4 + random() % 8];
        // A CR LF across the end of each word, and one at the end of the block.
        if (round % 2 == 0)
            for (std::size_t word = 1; word < BlockMarks::wordCount; ++word) block[64 * word - 1] = cr, block[64 * word] = lf;
        if (round % 4 == 1)
            for (std::size_t step = 16; step < BlockMarks::capacity; step += 32) block[step - 1] = 'x', block[step] = 'y';
        if (size >= 2 && round % 3 == 0) block[size - 2] = cr, block[size - 1] = lf;
        if (size >= 1 && round % 5 == 0) block[size - 1] = cr, block[size] = lf;
        if (size >= 1 && round % 7 == 0) block[size - 1] = 'x', block[size] = 'y';
        BlockMarks plain;
        markLinesPlain(block.data(), size, plain, [&](std::size_t at) { return xyAt(block.data(), at, size); });
        for (const Marking& marking : markings()) {
            BlockMarks fast;
            fast.oddBytes.fill(~std::uint64_t{0});  // what a block before left
            fast.keywordStarts.fill(~std::uint64_t{0});
            fast.keywordStartWords = ~0u;
            marking.mark(block.data(), size, fast);
            ASSERT_EQ(fast.lineEnds, plain.lineEnds) << marking.name << ", round " << round << ", size " << size;
            ASSERT_EQ(fast.oddBytes, plain.oddBytes) << marking.name << ", round " << round << ", size " << size;
            ASSERT_EQ(fast.keywordStarts, plain.keywordStarts) << marking.name << ", round " << round << ", size " << size;
            ASSERT_EQ(fast.keywordStartWords, plain.keywordStartWords) << marking.name << ", round " << round << ", size " << size;
        }
    }
}

// The look-ups over the bits against a walk over every place.
TEST(BlockMarks, LookUpsAgreeWithAWalkOverTheBits) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        BlockMarks lines;
        for (std::size_t word = 0; word < BlockMarks::wordCount; ++word) {
            const unsigned sparse = random() % 4;
            lines.lineEnds[word] = (std::uint64_t{random()} << 32 | random()) & (sparse ? random() & random() : ~0u);
            lines.oddBytes[word] = (std::uint64_t{random()} << 32 | random()) & random() & random() & random();
            lines.keywordStarts[word] = random() % 3 == 0 ? (std::uint64_t{random()} << 32 | random()) & random() & random() : 0;
            if (lines.keywordStarts[word] != 0) lines.keywordStartWords |= 1u << word;
        }
        auto bit = [](const std::array<std::uint64_t, BlockMarks::wordCount>& words, std::size_t i) {
            return (words[i / 64] >> (i % 64) & 1) != 0;
        };
        for (std::size_t from = 0; from <= BlockMarks::capacity; from += 1 + random() % 9) {
            for (std::size_t end = from; end <= BlockMarks::capacity; end += 1 + random() % 13) {
                std::size_t stop = from;
                while (stop < end && !bit(lines.oddBytes, stop)) ++stop;
                ASSERT_EQ(lines.firstOddByte(from, end), stop) << from << " " << end;
                std::size_t lineEnd = from;
                while (lineEnd < end && !bit(lines.lineEnds, lineEnd)) ++lineEnd;
                ASSERT_EQ(lines.firstLineEnd(from, end), lineEnd) << from << " " << end;
                std::size_t place = from;
                while (place < end && !bit(lines.keywordStarts, place)) ++place;
                ASSERT_EQ(lines.firstKeywordStart(from, end), place) << from << " " << end;
                std::size_t behind = from;
                for (std::size_t i = from; i < end; ++i)
                    if (bit(lines.lineEnds, i)) behind = i + 1;
                ASSERT_EQ(lines.behindLastLineEnd(from, end), behind) << from << " " << end;
            }
        }
    }
}

}  // namespace
}  // namespace tolmar::conversion
