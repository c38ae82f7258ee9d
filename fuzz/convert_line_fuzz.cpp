// convertLine over arbitrary lines, its output captured through a file
// table on the fake disk and checked against a model of the two rules
// written here: no crash, only RunError 5 (or 14), a line with neither
// keyword written back unchanged, and no written line over 32,767 bytes.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_error.h"
#include "common/text_line.h"
#include "conversion/line_rules.h"
#include "fuzz_check.h"
#include "support/fake_file_system.h"
#include "textfile/file_table.h"

using tolmar::RunError;
using tolmar::TextLine;

namespace {

// The capital a line byte counts as in the keyword test; 0 for none.
char capitalOf(char byte) {
    const auto b = static_cast<unsigned char>(byte);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 'a' + 'A');
    if (b >= 'A' && b <= 'Z') return static_cast<char>(b);
    if (b == 0x98) return 'Y';
    if (b == 0xA6) return 'A';
    if (b == 0xA7) return 'O';
    return 0;
}

// capitalOf for every byte.
const std::array<char, 256> capitals = [] {
    std::array<char, 256> table{};
    for (int b = 0; b < 256; ++b) table[static_cast<std::size_t>(b)] = capitalOf(static_cast<char>(b));
    return table;
}();

// A match can start only at a byte whose capital is the keyword's first
// letter: those places are found with the standard library's byte search,
// the rest is compared there. Lines run to 32,767 bytes, and a comparison
// at every place of them cost most of the time of this target.
bool holds(std::string_view line, std::string_view keyword) {
    std::vector<char> firsts;
    for (int b = 0; b < 256; ++b) {
        if (capitals[static_cast<std::size_t>(b)] == keyword[0]) firsts.push_back(static_cast<char>(b));
    }
    std::vector<std::size_t> next(firsts.size(), 0);  // the next place of each, npos for none
    for (std::size_t at = 0;;) {
        std::size_t place = std::string_view::npos;
        for (std::size_t k = 0; k < firsts.size(); ++k) {
            if (next[k] != std::string_view::npos && next[k] < at) next[k] = line.find(firsts[k], at);
            if (at == 0) next[k] = line.find(firsts[k]);
            place = std::min(place, next[k]);
        }
        if (place == std::string_view::npos || place + keyword.size() > line.size()) return false;
        std::size_t i = 1;
        while (i < keyword.size() && capitals[static_cast<unsigned char>(line[place + i])] == keyword[i]) ++i;
        if (i == keyword.size()) return true;
        at = place + 1;
    }
}

// Whether the line as read holds each keyword: asked once, for the model
// and for the check of lines left as they are.
struct Keywords {
    bool layerCall;
    bool refPoint;
};

struct Expected {
    std::vector<TextLine> written;
    bool error5 = false;
};

Expected modelOf(const TextLine& line, Keywords held) {
    Expected expected;
    TextLine current = line;
    if (held.layerCall) {
        const std::size_t bracket = current.find(')');
        if (bracket == TextLine::npos || bracket < 3) {
            expected.error5 = true;
            return expected;
        }
        current = current.substr(0, bracket - 3) + " NewNr )";
        if (current.size() > tolmar::maxLineLength) {
            expected.error5 = true;
            return expected;
        }
        expected.written.push_back(";NeueLayNr ");
    }
    // Without the first rule the line is as read.
    const bool refPoint = held.layerCall ? holds(current, "REFPOINT") : held.refPoint;
    if (refPoint && current.find(" E= ") == TextLine::npos &&
        current.find(" e= ") == TextLine::npos) {
        const std::size_t bracket = current.find(')');
        if (bracket == TextLine::npos || bracket < 1) {
            expected.error5 = true;
            return expected;
        }
        current = current.substr(0, bracket - 1) + " E= 0.0 )";
        if (current.size() > tolmar::maxLineLength) {
            expected.error5 = true;
            return expected;
        }
    }
    expected.written.push_back(current);
    return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte, when its low five bits are all set, fills the rest up
    // to 32,767 bytes less its high three bits with plain bytes put in at
    // its middle, so that the length limit is in reach of short inputs. One
    // input in 32: a line that long costs as much as a few hundred short
    // ones, most of it in the model's plain keyword search.
    if (size == 0) return 0;
    TextLine line(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 0x1F) == 0x1F && line.size() < tolmar::maxLineLength - 7)
        line.insert(line.size() / 2, tolmar::maxLineLength - (data[0] >> 5) - line.size(), 'x');

    // One disk and file table for all inputs: nothing to set up for each.
    static tolmar::testing::FakeFileSystem disk("/work");
    static tolmar::textfile::FileTable files(disk);
    disk.forgetRuns();
    disk.erase("/work/OUTPUT.SCA");
    files.openForWriting(2, "OUTPUT.SCA");
    int error = 0;
    try {
        TextLine rewritten;
        tolmar::conversion::convertLine(files, 2, line, rewritten);
    } catch (const RunError& raised) {
        error = raised.number();
    }
    files.closeAll();
    const std::string output = disk.content("/work/OUTPUT.SCA");

    const Keywords held{holds(line, "LAYERCALL"), holds(line, "REFPOINT")};
    const Expected expected = modelOf(line, held);
    FUZZ_CHECK(error == 0 || error == 5 || error == 14);
    if (error == 14) return 0;  // out of memory: nothing more to compare
    FUZZ_CHECK((error == 5) == expected.error5);
    std::string written;
    for (const TextLine& result : expected.written) {
        FUZZ_CHECK(result.size() <= tolmar::maxLineLength);
        written += result + "\r\n";
    }
    FUZZ_CHECK(output == written);
    if (!held.layerCall && !held.refPoint) FUZZ_CHECK(output == line + "\r\n");
    return 0;
}
