#include "textfile/line_marks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/vector_lanes.h"

namespace tolmar::textfile {
namespace {

struct Marking {
    const char* name;
    LineMarking mark;
};

// Every width of the marking this CPU can run: the 32-byte one is left out
// where the CPU lacks AVX2.
std::vector<Marking> markings() {
    std::vector<Marking> all = {{"16 bytes at a time", markLines16}, {"as chosen", widestLineMarking()}};
    if (wideLanesAvailable()) all.push_back({"32 bytes at a time", markLines32});
    return all;
}

// Each width's marks of block[0, size), made over what a block before left,
// against the byte-by-byte marking's; context names the block in a failure.
void expectEveryWidthAgrees(const std::uint8_t* block, std::size_t size, const std::string& context) {
    LineMarks plain;
    markLinesPlain(block, size, plain);
    for (const Marking& marking : markings()) {
        LineMarks fast;
        fast.lineEnds.fill(~std::uint64_t{0});  // what a block before left
        fast.oddBytes.fill(~std::uint64_t{0});
        marking.mark(block, size, fast);
        ASSERT_EQ(fast.lineEnds, plain.lineEnds) << marking.name << ", " << context;
        ASSERT_EQ(fast.oddBytes, plain.oddBytes) << marking.name << ", " << context;
    }
}

// Blocks of every size up to 512 with the special bytes and CR LF pairs
// among them (also across each 64-byte word and each step of every width,
// and at the block's end with the rest of the pair behind it), at random
// places, the bytes behind the block random too: each width of the marking
// gives the bits of the byte-by-byte one.
TEST(LineMarks, MarkingOfEveryWidthAgreesWithTheByteByByteMarking) {
    std::mt19937 random(7);
    const std::uint8_t bytes[] = {nul, lf, cr, ctrlZ, 'x', 'y', 0x8D, 0x9A, 0x2A, 0x1D, 0xFA, 0x80};
    std::array<std::uint8_t, LineMarks::scanReach> block;
    for (int round = 0; round < 4000; ++round) {
        // Every size, then whole blocks, then any.
        const std::size_t size = round < 513 ? static_cast<std::size_t>(round) : round < 540 ? 512 : random() % 513;
        const unsigned density = 1 + random() % 8;  // one byte in this many is special
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = random() % density == 0 ? bytes[random() % 4] : bytes[4 + random() % 8];
        // A CR LF across the end of each word and each 16-byte step, and one at the end of the block.
        if (round % 2 == 0)
            for (std::size_t word = 1; word < LineMarks::wordCount; ++word) block[64 * word - 1] = cr, block[64 * word] = lf;
        if (round % 4 == 1)
            for (std::size_t step = 16; step < LineMarks::capacity; step += 32) block[step - 1] = cr, block[step] = lf;
        if (size >= 2 && round % 3 == 0) block[size - 2] = cr, block[size - 1] = lf;
        if (size >= 1 && round % 5 == 0) block[size - 1] = cr, block[size] = lf;
        expectEveryWidthAgrees(block.data(), size,
                               "round " + std::to_string(round) + ", size " + std::to_string(size));
        if (HasFatalFailure()) return;
    }
}

// Whole blocks of CR LF lines, as nearly every block of a source is (the
// random blocks above hardly ever are), and the same blocks with one odd
// byte put at each place in turn (NUL, 0x1A, a lone CR or LF, a CR LF
// losing either half), with the CR of a CR LF as the last byte, a LF as
// the first, and a LF or other byte behind the block: each width gives
// the bits of the byte-by-byte marking.
TEST(LineMarks, WholeBlocksOfLinesWithAndWithoutOneOddByteAgreeWithTheByteByByteMarking) {
    std::mt19937 random(13);
    std::array<std::uint8_t, LineMarks::scanReach> block;
    auto agree = [&](const char* what, std::size_t place) {
        expectEveryWidthAgrees(block.data(), LineMarks::capacity, what + (" at " + std::to_string(place)));
    };
    for (int round = 0; round < 6; ++round) {
        std::array<std::uint8_t, LineMarks::scanReach> lines;
        for (std::size_t i = 0; i < lines.size();) {
            const std::size_t length = random() % (round < 3 ? 4 : 40);
            for (std::size_t j = 0; j < length && i < lines.size(); ++j) lines[i++] = 'a' + random() % 26;
            if (i < lines.size()) lines[i++] = cr;
            if (i < lines.size()) lines[i++] = lf;
        }
        block = lines;
        agree("no odd byte", 0);
        for (const std::uint8_t behind : {lf, cr, std::uint8_t{'x'}}) {
            block[LineMarks::capacity] = behind;
            agree("the byte behind the block", behind);
        }
        block[LineMarks::capacity - 1] = cr;
        block[LineMarks::capacity] = lf;
        agree("a CR as the last byte", 0);
        block = lines;
        block[0] = lf;
        agree("a LF as the first byte", 0);
        for (std::size_t place = 0; place < LineMarks::capacity; ++place) {
            for (const std::uint8_t odd : {nul, ctrlZ, cr, lf}) {
                block = lines;
                block[place] = odd;
                agree("an odd byte", place);
            }
        }
    }
}

// The look-ups over the bits against a walk over every place.
TEST(LineMarks, LookUpsAgreeWithAWalkOverTheBits) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        LineMarks marks;
        for (std::size_t word = 0; word < LineMarks::wordCount; ++word) {
            const unsigned sparse = random() % 4;
            marks.lineEnds[word] = (std::uint64_t{random()} << 32 | random()) & (sparse ? random() & random() : ~0u);
            marks.oddBytes[word] = (std::uint64_t{random()} << 32 | random()) & random() & random() & random();
        }
        auto bit = [](const std::array<std::uint64_t, LineMarks::wordCount>& words, std::size_t i) {
            return (words[i / 64] >> (i % 64) & 1) != 0;
        };
        for (std::size_t from = 0; from <= LineMarks::capacity; from += 1 + random() % 9) {
            if (from < LineMarks::capacity) {
                std::size_t lineEnd = from;
                while (lineEnd < LineMarks::capacity && !bit(marks.lineEnds, lineEnd)) ++lineEnd;
                ASSERT_EQ(marks.lineEndFrom(from), lineEnd) << from;
            }
            for (std::size_t end = from; end <= LineMarks::capacity; end += 1 + random() % 13) {
                std::size_t stop = from;
                while (stop < end && !bit(marks.oddBytes, stop)) ++stop;
                ASSERT_EQ(marks.firstOddByte(from, end), stop) << from << " " << end;
                if (from == 0) {
                    ASSERT_EQ(marks.firstOddByteFromStart(end), stop) << end;
                }
                std::size_t lineEnd = from;
                while (lineEnd < end && !bit(marks.lineEnds, lineEnd)) ++lineEnd;
                ASSERT_EQ(marks.firstLineEnd(from, end), lineEnd) << from << " " << end;
                std::size_t behind = from;
                for (std::size_t i = from; i < end; ++i)
                    if (bit(marks.lineEnds, i)) behind = i + 1;
                ASSERT_EQ(marks.behindLastLineEnd(from, end), behind) << from << " " << end;
            }
        }
    }
}

}  // namespace
}  // namespace tolmar::textfile
