// The least a converter with tolmar's 512-byte block I/O could cost: the
// same reads and writes, with less and less of tolmar's work between them.
//
//   floor_loops MODE SOURCE GROWTH
//
// MODE 0: each block read is written as it is (what dd bs=512 does);
//      1: each block is copied into an output block, and GROWTH bytes after
//         it (a realistic source's output is 3 % longer: 16 bytes a
//         block), and each full output block is written;
//      2: 1, and each block read is marked (its lines by
//         textfile::markLines, its keyword starts by conversion::markBlock);
//      3: 2, and every line end of the marks is visited.
// The output goes to floor.out in the working directory.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "conversion/block_marking.h"
#include "textfile/line_marks.h"

namespace {

constexpr std::size_t blockSize = 512;

[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: floor_loops MODE SOURCE GROWTH\n");
        return 2;
    }
    const int mode = std::atoi(argv[1]);
    const auto growth = static_cast<std::size_t>(std::atoi(argv[3]));
    const int in = ::open(argv[2], O_RDONLY);
    const int out = ::open("floor.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) fail("open");
    alignas(64) static std::uint8_t
        block[std::max(tolmar::conversion::BlockMarks::scanReach, tolmar::textfile::LineMarks::scanReach)];
    alignas(64) static std::uint8_t output[blockSize];
    static std::uint8_t extra[blockSize];
    std::memset(extra, ' ', sizeof extra);
    std::size_t filled = 0;
    const auto put = [&](const std::uint8_t* data, std::size_t size) {
        while (size != 0) {
            const std::size_t take = size < blockSize - filled ? size : blockSize - filled;
            std::memcpy(output + filled, data, take);
            filled += take;
            data += take;
            size -= take;
            if (filled == blockSize) {
                if (::write(out, output, blockSize) != static_cast<ssize_t>(blockSize)) fail("write");
                filled = 0;
            }
        }
    };
    const tolmar::conversion::BlockMarking markKeywords = tolmar::conversion::widestMarking();
    const tolmar::textfile::LineMarking markLines = tolmar::textfile::widestLineMarking();
    tolmar::conversion::BlockMarks keywords;
    tolmar::textfile::LineMarks lines;
    unsigned long visited = 0;
    for (;;) {
        const ssize_t got = ::read(in, block, blockSize);
        if (got < 0) fail("read");
        if (got == 0) break;
        const auto size = static_cast<std::size_t>(got);
        if (mode == 0) {
            if (::write(out, block, size) != got) fail("write");
            continue;
        }
        if (mode >= 2) {
            markLines(block, size, lines);
            markKeywords(block, size, keywords);
        }
        if (mode >= 3)
            for (std::uint64_t word : lines.lineEnds)
                for (; word != 0; word &= word - 1) visited += static_cast<unsigned>(std::countr_zero(word));
        put(block, size);
        put(extra, growth < blockSize ? growth : blockSize);
    }
    if (filled != 0 && ::write(out, output, filled) != static_cast<ssize_t>(filled)) fail("write");
    ::close(out);
    // Keeps the visits from being left out.
    return visited == 1 ? 3 : 0;
}
