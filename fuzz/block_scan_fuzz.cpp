// The scans over each block, in every width this CPU can run, against
// their plain versions: the marking of line ends and the other special
// bytes (textfile::markLines16 and 32), the places of a keyword
// (conversion::markBlock16 and 32), and the search for the next special
// byte (textfile::findSpecial).
//
// The first input byte puts something where the steps of the widths meet:
// its low three bits pick a place (15, 16, 17, 31, 32, 33, 63 or 64), bit 3
// counts that place from the block's end instead, bits 4 and 5 pick what is
// put there (CR LF, a keyword in one of its spellings, or the two letters
// of one that the marking looks for first); bit 6 puts it, over and over,
// behind the block too, where the marking reads but must not look; bit 7
// makes lines of the block first: each byte below 0x20 and the one behind
// it become a CR LF, and the byte behind the block a LF, so that whole
// blocks without an odd byte come often. The rest of the input is the
// block, at most 512 bytes.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/vector_lanes.h"
#include "conversion/block_marking.h"
#include "support/reference_loop.h"
#include "conversion/text_operations.h"
#include "fuzz_check.h"
#include "conversion/block_marks.h"
#include "textfile/line_marks.h"

namespace {

using tolmar::conversion::BlockMarks;

using tolmar::textfile::LineMarks;

using Mark = void (*)(const std::uint8_t*, std::size_t, BlockMarks&);
using LineMark = void (*)(const std::uint8_t*, std::size_t, LineMarks&);
// As far as either marking reads.
using Block = std::array<std::uint8_t, std::max(BlockMarks::scanReach, LineMarks::scanReach)>;

void checkMarking(const Block& block, std::size_t size) {
    BlockMarks plain;
    tolmar::testing::markBlockPlain(block.data(), size, plain);
    std::vector<Mark> widths = {tolmar::conversion::markBlock16, tolmar::conversion::widestMarking()};
    if (tolmar::wideLanesAvailable()) widths.push_back(tolmar::conversion::markBlock32);
    for (const Mark mark : widths) {
        BlockMarks fast;
        fast.starts.fill(0);  // what a block before left
        fast.count = BlockMarks::mostStarts;
        mark(block.data(), size, fast);
        FUZZ_CHECK(fast == plain);
    }
    LineMarks plainLines;
    tolmar::textfile::markLinesPlain(block.data(), size, plainLines);
    std::vector<LineMark> lineWidths = {tolmar::textfile::markLines16, tolmar::textfile::widestLineMarking()};
    if (tolmar::wideLanesAvailable()) lineWidths.push_back(tolmar::textfile::markLines32);
    for (const LineMark mark : lineWidths) {
        LineMarks fast;
        fast.lineEnds.fill(~std::uint64_t{0});
        fast.oddBytes.fill(~std::uint64_t{0});
        mark(block.data(), size, fast);
        FUZZ_CHECK(fast.lineEnds == plainLines.lineEnds);
        FUZZ_CHECK(fast.oddBytes == plainLines.oddBytes);
    }
}

// The first special byte from every start among the first bytes to the
// block's end, as the lines of a block are taken one after the other.
void checkLineEnds(const std::vector<std::uint8_t>& block) {
    const std::uint8_t* end = block.data() + block.size();
    for (std::size_t from = 0; from <= block.size() && from <= 40; ++from)
        FUZZ_CHECK(tolmar::textfile::findSpecial(block.data() + from, end) ==
                   tolmar::textfile::findSpecialPlain(block.data() + from, end));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::uint8_t> block(data + 1, data + std::min<std::size_t>(size, 1 + BlockMarks::capacity));
    constexpr std::size_t places[] = {15, 16, 17, 31, 32, 33, 63, 64};
    constexpr std::string_view inserts[] = {"\r\n", "LAYERCALL", "reFp\xA7int", "fP"};
    const bool madeLines = (data[0] & 0x80) != 0;
    if (madeLines) {
        for (std::size_t i = 0; i < block.size(); ++i) {
            if (block[i] >= 0x20) continue;
            block[i] = '\r';
            if (i + 1 < block.size()) block[++i] = '\n';
        }
    }
    const std::size_t place = places[data[0] & 7];
    const std::string_view insert = inserts[data[0] >> 4 & 3];
    const std::size_t at = (data[0] & 8) != 0 ? (block.size() >= place ? block.size() - place : 0) : place;
    for (std::size_t i = 0; i < insert.size() && at + i < block.size(); ++i)
        block[at + i] = static_cast<std::uint8_t>(insert[i]);
    Block padded;
    padded.fill('x');
    std::copy(block.begin(), block.end(), padded.begin());
    if ((data[0] & 0x40) != 0)
        for (std::size_t i = block.size(); i < padded.size(); ++i)
            padded[i] = static_cast<std::uint8_t>(insert[(i - block.size()) % insert.size()]);
    if (madeLines) padded[block.size()] = '\n';
    checkMarking(padded, block.size());
    checkLineEnds(block);
    return 0;
}
