#include "textfile/line_end_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace tolmar::textfile {
namespace {

TEST(LineEndScan, OnlyNulLfCrAndCtrlZStopTheScan) {
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        const bool special = byte == 0x00 || byte == 0x0A || byte == 0x0D || byte == 0x1A;
        // The byte alone, and behind 40 plain bytes so that every width of
        // the scan passes over it.
        std::vector<std::uint8_t> bytes(41, 'a');
        bytes.back() = byte;
        for (const std::size_t start : {std::size_t{40}, std::size_t{0}}) {
            const std::uint8_t* found = findSpecial(bytes.data() + start, bytes.data() + bytes.size());
            EXPECT_EQ(found, special ? bytes.data() + 40 : bytes.data() + bytes.size()) << "byte " << value;
        }
    }
}

// Every start and end around one or two special bytes, among plain bytes of
// both halves of the code page (the word scan treats bytes from 0x80 apart),
// for the scan in sixteen-byte steps, in the widest this CPU takes, and in
// 32-byte steps where it has AVX2.
TEST(LineEndScan, AgreesWithTheByteByByteScan) {
    using Scan = const std::uint8_t* (*)(const std::uint8_t*, const std::uint8_t*);
    std::vector<Scan> scans = {findSpecial, findSpecialWide};
#if defined(__SSE2__)
    if (wideLanesAvailable()) scans.push_back(findSpecial32);
#endif
    constexpr std::size_t size = 70;
    for (const std::uint8_t plain : {std::uint8_t{'x'}, std::uint8_t{0x20}, std::uint8_t{0x9A}, std::uint8_t{0xFF},
                                     std::uint8_t{0x1F}, std::uint8_t{0x80}}) {
        for (const std::uint8_t special : {nul, lf, cr, ctrlZ}) {
            for (std::size_t at = 0; at <= size; ++at) {
                std::vector<std::uint8_t> bytes(size, plain);
                if (at < size) bytes[at] = special;
                if (at + 3 < size) bytes[at + 3] = cr;
                const std::uint8_t* base = bytes.data();
                for (std::size_t begin = 0; begin <= size; ++begin) {
                    for (std::size_t end = begin; end <= size; ++end) {
                        const std::uint8_t* expected = findSpecialPlain(base + begin, base + end);
                        for (std::size_t scan = 0; scan < scans.size(); ++scan)
                            ASSERT_EQ(scans[scan](base + begin, base + end), expected)
                                << "scan " << scan << ", plain " << int(plain) << " special " << int(special)
                                << " at " << at << " in [" << begin << ", " << end << ")";
                    }
                }
            }
        }
    }
}

struct Marking {
    const char* name;
    void (*mark)(const std::uint8_t*, std::size_t, BlockLines&);
};

// Every width of the marking this CPU can run: the 32-byte one is left out
// where the CPU lacks AVX2.
std::vector<Marking> markings() {
    std::vector<Marking> all = {{"16 bytes at a time", markLines16}, {"as chosen", markLines}};
    if (wideLanesAvailable()) all.push_back({"32 bytes at a time", markLines32});
    return all;
}

// Blocks of every size up to 512 with the special bytes, CR LF pairs among
// them (also across each 64-byte word and each step of every width), at
// random places: each width of the marking gives the bits of the
// byte-by-byte one.
TEST(BlockLines, MarkingOfEveryWidthAgreesWithTheByteByByteMarking) {
    std::mt19937 random(7);
    const std::uint8_t bytes[] = {nul, lf, cr, ctrlZ, 'x', 0x8D, 0x9A, 0x2A};
    std::vector<std::uint8_t> block(BlockLines::capacity);
    for (int round = 0; round < 4000; ++round) {
        const std::size_t size = round < 513 ? static_cast<std::size_t>(round) : random() % 513;
        const unsigned density = 1 + random() % 8;  // one byte in this many is special
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = random() % density == 0 ? bytes[random() % 4] : bytes[4 + random() % 4];
        // A CR LF across the end of each word, and one at the end of the block.
        if (round % 2 == 0)
            for (std::size_t word = 1; word < BlockLines::wordCount; ++word) block[64 * word - 1] = cr, block[64 * word] = lf;
        if (round % 4 == 1)
            for (std::size_t step = 16; step < BlockLines::capacity; step += 32) block[step - 1] = cr, block[step] = lf;
        if (size >= 2 && round % 3 == 0) block[size - 2] = cr, block[size - 1] = lf;
        if (size >= 1 && round % 5 == 0) block[size - 1] = cr;
        BlockLines plain;
        markLinesPlain(block.data(), size, plain);
        for (const Marking& marking : markings()) {
            BlockLines fast;
            fast.stops.fill(~std::uint64_t{0});  // what a block before left
            marking.mark(block.data(), size, fast);
            ASSERT_EQ(fast.lineEnds, plain.lineEnds) << marking.name << ", round " << round << ", size " << size;
            ASSERT_EQ(fast.stops, plain.stops) << marking.name << ", round " << round << ", size " << size;
        }
    }
}

// The look-ups over the bits against a walk over every place.
TEST(BlockLines, LookUpsAgreeWithAWalkOverTheBits) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        BlockLines lines;
        for (std::size_t word = 0; word < BlockLines::wordCount; ++word) {
            const unsigned sparse = random() % 4;
            lines.lineEnds[word] = (std::uint64_t{random()} << 32 | random()) & (sparse ? random() & random() : ~0u);
            lines.stops[word] = (std::uint64_t{random()} << 32 | random()) & random() & random() & random();
        }
        auto bit = [](const std::array<std::uint64_t, BlockLines::wordCount>& words, std::size_t i) {
            return (words[i / 64] >> (i % 64) & 1) != 0;
        };
        for (std::size_t from = 0; from <= BlockLines::capacity; from += 1 + random() % 9) {
            for (std::size_t end = from; end <= BlockLines::capacity; end += 1 + random() % 13) {
                std::size_t stop = from;
                while (stop < end && !bit(lines.stops, stop)) ++stop;
                ASSERT_EQ(lines.firstStop(from, end), stop) << from << " " << end;
                std::size_t lineEnd = from;
                while (lineEnd < end && !bit(lines.lineEnds, lineEnd)) ++lineEnd;
                ASSERT_EQ(lines.firstLineEnd(from, end), lineEnd) << from << " " << end;
                std::size_t behind = from;
                for (std::size_t i = from; i < end; ++i)
                    if (bit(lines.lineEnds, i)) behind = i + 1;
                ASSERT_EQ(lines.behindLastLineEnd(from, end), behind) << from << " " << end;
            }
        }
    }
}

}  // namespace
}  // namespace tolmar::textfile
