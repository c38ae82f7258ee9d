// Reading a source of arbitrary bytes as lines through the file table, the
// way the run does it, checked against a model of the line rules written
// here from the rules themselves:
//   - NUL belongs to no line;
//   - CR ends a line, and one LF directly behind it goes with it;
//   - LF is part of the line, and so is a CR directly after a LF or a run
//     of LFs (a NUL between them is dropped, and the CR behind it is then
//     no longer directly after the LF: it ends the line);
//   - the data ends at the first 0x1A or the end of the file;
//   - a line of 32,767 stored bytes or more raises 5, no data at all 62.
//
// The first input byte says how the rest makes the source: with its low four
// bits all set, the rest with a run of 32,752 to 32,767 plain bytes (as its
// high four bits say) put in at its middle, so that the longest lines are
// in reach of short inputs (one input in sixteen: such a source costs as
// much as a hundred short ones); else the rest as it is.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/run_error.h"
#include "fuzz_check.h"
#include "support/fake_file_system.h"
#include "textfile/file_table.h"
#include "support/read_line.h"

using tolmar::RunError;
using tolmar::TextLine;

namespace {

constexpr std::size_t longestLine = 32766;

struct Expected {
    std::vector<TextLine> lines;
    int error = 0;  // the number raised after those lines, 0 for none
};

Expected modelOf(const std::string& file) {
    const std::size_t stop = file.find('\x1a');
    const std::string data = file.substr(0, stop);
    Expected expected;
    if (data.empty()) {
        expected.error = 62;
        return expected;
    }
    std::size_t i = 0;
    // Where the next NUL, CR and LF stand (data.size() for none), each found
    // again once passed: a long run is passed over in one search.
    std::size_t nul = 0;
    std::size_t cr = 0;
    std::size_t lf = 0;
    const auto next = [&](std::size_t& at, char byte) {
        if (at < i || i == 0) at = std::min(data.find(byte, i), data.size());
        return at;
    };
    while (i < data.size()) {
        TextLine line;
        bool afterLf = false;
        bool ended = false;
        while (i < data.size() && !ended) {
            // A run of bytes that no rule singles out goes in whole.
            const std::size_t run = std::min({next(nul, '\0'), next(cr, '\r'), next(lf, '\n')});
            if (run != i) {
                line.append(data, i, run - i);
                i = run;
                afterLf = false;
                if (line.size() > longestLine) {
                    expected.error = 5;
                    return expected;
                }
                continue;
            }
            const char byte = data[i++];
            if (byte == '\0') {
                afterLf = false;
                continue;
            }
            if (byte == '\r' && !afterLf) {
                if (i < data.size() && data[i] == '\n') ++i;
                ended = true;
                continue;
            }
            afterLf = byte == '\n';
            line.push_back(byte);
            if (line.size() > longestLine) {
                expected.error = 5;
                return expected;
            }
        }
        expected.lines.push_back(std::move(line));
    }
    return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 0x0F) == 0x0F) file.insert(file.size() / 2, std::string(32752 + (data[0] >> 4), 'x'));

    // One disk and file table for all inputs: nothing to set up for each.
    static tolmar::testing::FakeFileSystem disk("/work");
    static tolmar::textfile::FileTable files(disk);
    disk.forgetRuns();
    disk.addFile("/work/SOURCE.SCM", file);
    files.openForReading(1, "source.scm");

    // As the run reads: the first line without a test, then a test after each.
    std::vector<TextLine> lines;
    int error = 0;
    try {
        do {
            lines.push_back(tolmar::testing::readLine(files, 1));
        } while (!files.atEndOfData(1));
    } catch (const RunError& raised) {
        error = raised.number();
    }

    const Expected expected = modelOf(file);
    FUZZ_CHECK(error == expected.error);
    FUZZ_CHECK(lines == expected.lines);
    for (const TextLine& line : lines) FUZZ_CHECK(line.size() <= longestLine);
    if (error == 0) {
        // Used up: the end stays, and a further read has no data.
        FUZZ_CHECK(files.atEndOfData(1));
        try {
            tolmar::testing::readLine(files, 1);
            FUZZ_CHECK(!"a line read past the end");
        } catch (const RunError& raised) {
            FUZZ_CHECK(raised.number() == 62);
        }
    }

    // Blocks of 512 bytes, and nothing behind the first 0x1A is read.
    for (std::size_t asked : disk.readSizes()) FUZZ_CHECK(asked == 512);
    const std::size_t stop = file.find('\x1a');
    if (stop != std::string::npos) FUZZ_CHECK(disk.readSizes().size() <= stop / 512 + 1);

    files.closeAll();
    FUZZ_CHECK(disk.openHandles() == 0);
    return 0;
}
