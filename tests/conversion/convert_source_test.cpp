// The run's loop, which takes the lines of each block where they stand
// (plain ones copied, the others converted there), against the plain
// loop that reads and converts one line at a time: for sources that put each
// byte that matters at every place of the first blocks, and across their
// ends, both must write the same bytes, raise the same error and make the
// same host calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/vector_lanes.h"
#include "conversion/convert_source.h"
#include "conversion/block_marking.h"
#include "conversion/text_operations.h"
#include "support/both_loops.h"
#include "support/differential_sources.h"
#include "support/reference_loop.h"
#include "textfile/line_marks.h"

namespace tolmar::testing {
namespace {

using Operation = FakeFileSystem::Operation;

void expectSameBothWays(const std::string& source, const std::string& what) {
    const LoopResult blocks = convertOnFakeDisk(Loop::blocks, source);
    const LoopResult lines = convertOnFakeDisk(Loop::lineByLine, source);
    ASSERT_EQ(blocks.error, lines.error) << what;
    ASSERT_EQ(blocks.output, lines.output) << what;
    ASSERT_EQ(blocks.calls, lines.calls) << what;
    ASSERT_EQ(blocks.readSizes, lines.readSizes) << what;
    ASSERT_EQ(blocks.writeSizes, lines.writeSizes) << what;
}

TEST(ConvertSource, EveryByteThatMattersAtEveryPlace) {
    for (const DifferentialSource& c : bytesAtEveryPlace()) expectSameBothWays(c.source, c.what);
}

using BlockMarking = void (*)(const std::uint8_t*, std::size_t, conversion::BlockMarks&);

struct RuleMarking {
    const char* name;
    BlockMarking mark;
};

// Every width of the block's marking this CPU can run: the 32-byte one is
// left out where the CPU lacks AVX2.
std::vector<RuleMarking> ruleMarkings() {
    std::vector<RuleMarking> all = {{"16 bytes at a time", conversion::markBlock16}, {"as chosen", conversion::widestMarking()}};
    if (wideLanesAvailable()) all.push_back({"32 bytes at a time", conversion::markBlock32});
    return all;
}

// The rule places the marking finds in text (at most one block), in order;
// the bytes behind the text in the marking's reach are those of behind.
std::vector<std::size_t> markedRulePlaces(BlockMarking mark, const std::string& text, const std::string& behind) {
    std::array<std::uint8_t, conversion::BlockMarks::scanReach> block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : behind[(i - text.size()) % behind.size()]);
    conversion::BlockMarks marks;
    mark(block.data(), text.size(), marks);
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < marks.count; ++i) places.push_back(marks.starts[i]);
    EXPECT_EQ(marks.starts[marks.count], conversion::BlockMarks::noStart);
    return places;
}

// Every place where trying each keyword there finds it.
std::vector<std::size_t> plainRulePlaces(const std::string& text) {
    std::vector<std::size_t> places;
    for (std::size_t at = 0; at < text.size(); ++at)
        for (const std::string_view keyword : {"LAYERCALL", "REFPOINT"})
            if (text.size() - at >= keyword.size() && conversion::detail::keywordAtPlain(text, at, keyword)) {
                places.push_back(at);
                break;
            }
    return places;
}

// The place of a keyword, in each spelling that counts, at every offset of
// a text full of near misses (the first two letters, the third and fourth
// that the marking looks for first, the keyword cut short or its first
// letter wrong), and each text cut at every length, with the rest of a
// keyword behind the cut: the marking of every width finds what trying
// every place finds.
TEST(MarkBlock, RulePlacesOfEveryWidthAgreeWithTryingEveryPlace) {
    const std::vector<RuleMarking> markings = ruleMarkings();
    const std::string misses =
        "La Re la rE LAYERCAL REFPOIN L\xA6 r\x9A xLAYERCAL)\r\nREFPOINx l\xA6yerca yE fP \x98" "e "
        "MAYERCALL QEFPOINT ";
    for (const std::string keyword : {"LAYERCALL", "layercall", "L\xA6yerC\xA6ll", "LA\x98" "ERCALL", "REFPOINT",
                                      "refpoint", "RefP\xA7int"}) {
        for (std::size_t place = 0; place <= misses.size(); ++place) {
            std::string text = misses;
            text.insert(place, keyword);
            for (std::size_t length = 0; length <= text.size(); ++length) {
                const std::string cut = text.substr(0, length);
                const std::string behind = text.substr(length) + keyword;
                for (const RuleMarking& marking : markings)
                    ASSERT_EQ(markedRulePlaces(marking.mark, cut, behind), plainRulePlaces(cut))
                        << marking.name << ": " << keyword << " at " << place << ", " << length;
            }
        }
    }
    for (const RuleMarking& marking : markings) EXPECT_EQ(markedRulePlaces(marking.mark, misses, "x"), std::vector<std::size_t>{});
    // Random bytes drawn from the letters of both keywords in every form,
    // in blocks of every size.
    std::mt19937 random(3);
    const std::string letters = "LAYERCFPONITlayercfpoint\xA6\xA7\x98\r\n ";
    for (int round = 0; round < 20000; ++round) {
        std::string text(round % 4 == 0 ? random() % 513 : random() % 160, ' ');
        for (char& byte : text) byte = letters[random() % letters.size()];
        for (const RuleMarking& marking : markings)
            ASSERT_EQ(markedRulePlaces(marking.mark, text, "REFPOINT"), plainRulePlaces(text)) << marking.name << ": " << text;
    }
}

// The plain markings give the line ends and odd bytes of the file layer's
// rules, and each place of a whole keyword: a block with both.
TEST(MarkBlock, PlainMarkingGivesLinesAndPlaces) {
    const std::string text = "a\r\nLayerCall(\r\r\n\nREFPOINT\x1A" "refpoin";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    textfile::LineMarks lines;
    textfile::markLinesPlain(bytes, text.size(), lines);
    EXPECT_EQ(lines.lineEnds[0], std::uint64_t{1} << 2 | std::uint64_t{1} << 15);
    EXPECT_EQ(lines.oddBytes[0], std::uint64_t{1} << 13 | std::uint64_t{1} << 16 | std::uint64_t{1} << 25);
    conversion::BlockMarks keywords;
    markBlockPlain(bytes, text.size(), keywords);
    ASSERT_EQ(keywords.count, 2u);
    EXPECT_EQ(keywords.starts[0], 3);
    EXPECT_EQ(keywords.starts[1], 17);
}

// Every line a keyword line, lines of every length around the block size,
// and the empty source.
TEST(ConvertSource, KeywordLinesLongLinesAndNoLines) {
    for (const DifferentialSource& c : keywordAndLongLines()) {
        if (c.what.starts_with("CR at the block's end")) {
            ASSERT_EQ(c.source[511], '\r') << c.what;
        }
        expectSameBothWays(c.source, c.what);
    }
}

// A full medium and the host's failures at every write-out and read: both
// loops stop at the same place with the same bytes kept.
TEST(ConvertSource, FaultsAtEveryPlace) {
    std::string withKeyword = plainSource();
    withKeyword.insert(300, "LayerCall( :L 8 )\r\n");
    withKeyword += withKeyword;
    for (const std::string& source : {withKeyword, plainBlocksSource()}) {
        const std::size_t written = convertOnFakeDisk(Loop::lineByLine, source).output.size();
        for (std::size_t space = 0; space <= written; space += 7) {
            const LoopResult blocks = convertOnFakeDisk(Loop::blocks, source, space);
            const LoopResult lines = convertOnFakeDisk(Loop::lineByLine, source, space);
            ASSERT_EQ(blocks, lines) << "space " << space;
            ASSERT_EQ(blocks.error, space < written ? 61 : 0) << "space " << space;
        }
        for (const Operation operation : {Operation::read, Operation::write, Operation::truncate}) {
            for (int skip = 0; skip < 10; ++skip) {
                const LoopFault fault{operation, host::FileFault::writeFault, skip};
                const LoopResult blocks = convertOnFakeDisk(Loop::blocks, source, std::nullopt, fault);
                const LoopResult lines = convertOnFakeDisk(Loop::lineByLine, source, std::nullopt, fault);
                ASSERT_EQ(blocks, lines) << "operation " << int(operation) << " skip " << skip;
            }
        }
    }
}

// One failure of the first, a middle or the last read of the source, or
// write-out of the output: reported at once with the failure table's
// number, that call never made again, and every block before it kept.
TEST(ConvertSource, OneFailedReadOrWriteEndsTheRun) {
    std::string source = plainSource();
    source.insert(700, "LayerCall( :L 8 )\r\n");
    const LoopResult clean = convertOnFakeDisk(Loop::lineByLine, source);
    ASSERT_EQ(clean.error, 0);
    const auto countOf = [](const LoopResult& result, Operation operation) {
        return static_cast<int>(std::count(result.calls.begin(), result.calls.end(), operation));
    };
    const int reads = countOf(clean, Operation::read);
    const int writes = countOf(clean, Operation::write);
    ASSERT_GE(reads, 4);
    ASSERT_GE(writes, 3);
    struct Case {
        Operation operation;
        host::FileFault fault;
        int error;
    };
    const Case cases[] = {
        {Operation::read, host::FileFault::ioError, 75},
        {Operation::read, host::FileFault::sharingConflict, 70},
        {Operation::write, host::FileFault::ioError, 75},
        {Operation::write, host::FileFault::sharingConflict, 70},
        {Operation::write, host::FileFault::fullMedium, 61},
    };
    for (const Case& c : cases) {
        const int count = c.operation == Operation::read ? reads : writes;
        for (const int skip : {0, count / 2, count - 1}) {
            for (const Loop loop : {Loop::blocks, Loop::lineByLine}) {
                const std::string what = std::string(loop == Loop::blocks ? "blocks" : "lines") + ", call " +
                                         std::to_string(skip) + " of " + std::to_string(count) + " of " +
                                         std::to_string(int(c.operation)) + ", fault " + std::to_string(int(c.fault));
                const LoopFault fault{c.operation, c.fault, skip};
                const LoopResult result = convertOnFakeDisk(loop, source, std::nullopt, fault);
                EXPECT_EQ(result.error, c.error) << what;
                // The failed call was the last of its kind.
                EXPECT_EQ(countOf(result, c.operation), skip + 1) << what;
                if (c.operation == Operation::write) {
                    // What went out before the failed write-out stays; that block is lost.
                    EXPECT_EQ(result.output, clean.output.substr(0, std::size_t(skip) * 512)) << what;
                } else {
                    // The lines read before the failure, written out at closing: none
                    // before the first read, all before the last (the one at the end).
                    const std::size_t size = skip == 0 ? 0 : skip == count - 1 ? clean.output.size() : result.output.size();
                    EXPECT_EQ(result.output, clean.output.substr(0, size)) << what;
                }
            }
        }
    }
}

// A medium that takes part of a write-out: 61, and the rest not offered again.
TEST(ConvertSource, ShortWriteIsAFullMedium) {
    const std::string source = plainSource();
    for (const std::size_t space : {std::size_t{0}, std::size_t{100}, std::size_t{512 + 300}}) {
        const LoopResult result = convertOnFakeDisk(Loop::blocks, source, space);
        EXPECT_EQ(result.error, 61) << space;
        EXPECT_EQ(result.output, convertOnFakeDisk(Loop::lineByLine, source).output.substr(0, space)) << space;
        EXPECT_EQ(result.writeSizes.size(), space / 512 + 1) << space;
    }
}

}  // namespace
}  // namespace tolmar::testing
