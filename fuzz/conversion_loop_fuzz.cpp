// The run's conversion loop, which takes the lines of each block where they
// stand (plain ones copied, the others converted there), against the plain loop that reads and converts one line at a time, on the
// same source: the same output bytes, the same error, the same host calls.
//
// The first input byte says how the rest makes the source:
//   bit 0 clear: the rest is the source;
//   bit 0 set: the rest edits a source of scenery lines that spans three
//     blocks: in groups of three bytes, a place (two bytes) and what to put
//     there; a value below 0x80 picks one of the bytes and texts that
//     matter (line ends, NUL, 0x1A, keyword letters, keywords), inserted,
//     any other value is the byte itself, put in place of the one there;
//   bit 1 set: the medium is full after (second byte x 16) bytes;
//   bit 2 set with bit 0: the source edited is numbered lines, whole
//     blocks of plain lines.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "support/both_loops.h"

using tolmar::testing::Loop;
using tolmar::testing::LoopRig;
using tolmar::testing::LoopResult;

namespace {

const std::string& sceneryBase() {
    static const std::string base = [] {
        std::string source;
        for (int i = 0; source.size() < 1400; ++i) {
            const std::string n = std::to_string(i);
            source += "Area( 5 N47:35:0" + n + " E010:40:00 22 )\r\n";
            source += "  RefPoint( 2 :e" + n + " 0.5 N47:35:00 E010:40:00 E= 412.0 )\r\n";
            source += "  Points( 0 -400 " + n + " 400 )\r\n";
            source += (i % 3 == 0 ? "\r\n" : "; Geb\x84ude am See\r\n");
            source += "  Poly( m 0 1 2 3 )\r\n";
        }
        return source;
    }();
    return base;
}

// Numbered lines of 16 bytes: whole blocks of plain lines, each unlike the one before.
const std::string& plainBlocksBase() {
    static const std::string base = [] {
        std::string source;
        for (int i = 1000000; source.size() < 1400; ++i) source += "0000000" + std::to_string(i) + "\r\n";
        return source;
    }();
    return base;
}

constexpr std::array<std::string_view, 24> pieces = {
    "\r", "\n", std::string_view("\0", 1), "\x1A", "\r\n", "\n\r", "L", "l", "R", "r", "A", "a", "\xA6",
    "\x98", "\xA7", "E", "e", ")", " E= ", "LayerCall(", "REFPOINT", "L\xA6yerc\xA6ll", "RefP\xA7int", "La",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t how = data[0];
    std::size_t at = 1;
    std::optional<std::size_t> space;
    if ((how & 2) != 0 && size > 1) space = std::size_t{data[at++]} * 16;

    std::string source;
    if ((how & 1) == 0) {
        source.assign(reinterpret_cast<const char*>(data + at), size - at);
    } else {
        source = (how & 4) != 0 ? plainBlocksBase() : sceneryBase();
        for (; at + 3 <= size; at += 3) {
            const std::size_t place = (std::size_t{data[at]} << 8 | data[at + 1]) % (source.size() + 1);
            const std::uint8_t what = data[at + 2];
            if (what < 0x80) {
                source.insert(place, pieces[what % pieces.size()]);
            } else if (place < source.size()) {
                source[place] = static_cast<char>(what);
            }
        }
    }

    // One rig for all inputs: no disk and file table to set up for each.
    static LoopRig rig;
    const LoopResult blocks = rig.convert(Loop::blocks, source, space);
    const LoopResult lines = rig.convert(Loop::lineByLine, source, space);
    FUZZ_CHECK(blocks.error == lines.error);
    FUZZ_CHECK(blocks.output == lines.output);
    FUZZ_CHECK(blocks.calls == lines.calls);
    FUZZ_CHECK(blocks.readSizes == lines.readSizes);
    FUZZ_CHECK(blocks.writeSizes == lines.writeSizes);
    return 0;
}
