// convertLine over arbitrary lines, its output captured through a file
// table on the fake disk and checked against a model of the two rules
// written here: no crash, only RunError 5 (or 14), a line with neither
// keyword written back unchanged, and no written line over 32,767 bytes.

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

bool holds(std::string_view line, std::string_view keyword) {
    for (std::size_t at = 0; at + keyword.size() <= line.size(); ++at) {
        std::size_t i = 0;
        while (i < keyword.size() && capitalOf(line[at + i]) == keyword[i]) ++i;
        if (i == keyword.size()) return true;
    }
    return false;
}

struct Expected {
    std::vector<TextLine> written;
    bool error5 = false;
};

Expected modelOf(const TextLine& line) {
    Expected expected;
    TextLine current = line;
    if (holds(current, "LAYERCALL")) {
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
    if (holds(current, "REFPOINT") && current.find(" E= ") == TextLine::npos &&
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
    disk.remove("/work/OUTPUT.SCA");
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

    const Expected expected = modelOf(line);
    FUZZ_CHECK(error == 0 || error == 5 || error == 14);
    if (error == 14) return 0;  // out of memory: nothing more to compare
    FUZZ_CHECK((error == 5) == expected.error5);
    std::string written;
    for (const TextLine& result : expected.written) {
        FUZZ_CHECK(result.size() <= tolmar::maxLineLength);
        written += result + "\r\n";
    }
    FUZZ_CHECK(output == written);
    if (!holds(line, "LAYERCALL") && !holds(line, "REFPOINT")) FUZZ_CHECK(output == line + "\r\n");
    return 0;
}
