#pragma once

// The sources of the differential tests: each byte that matters put at
// every place of the first blocks and across their ends, keyword lines,
// lines of every length around the block size, the limit, empty sources.
// Every way of converting must give the same bytes and error for each.

#include <string>
#include <vector>

namespace tolmar::testing {

struct DifferentialSource {
    std::string source;
    std::string what;  // for the failure message
};

// Lines without a keyword (so that the copying does the most), a little
// over two blocks; each byte of them is a place to put something.
std::string plainSource();

// Nearly four blocks of numbered lines of 16 bytes: after the first, each
// block is plain and goes out whole, from where it was read, and differs
// from the block written before it.
std::string plainBlocksSource();

// A little over two blocks of keyword lines, each with a byte behind the
// bracket, and plain lines between them.
std::string keywordLinesSource();

// plainSource with each byte that matters inserted at every place, and
// with bytes replaced so that the block ends fall where they fell; the
// bytes that end or break a line in place of each byte of
// keywordLinesSource.
std::vector<DifferentialSource> bytesAtEveryPlace();

// Every line a keyword line, both keywords in a line (also over the block
// end at every place), lines of every length around the block size, the
// limit, a CR at the block's end, empty sources.
std::vector<DifferentialSource> keywordAndLongLines();

}  // namespace tolmar::testing
