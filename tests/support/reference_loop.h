#pragma once

// The plain references that the run's hand-tuned loop and block marking are
// checked against (by the tests and the fuzz targets) and timed against (by
// the benchmarks): one line at a time, one byte at a time.

#include <cstddef>
#include <cstdint>

#include "conversion/block_marks.h"

namespace tolmar::textfile {
class FileTable;
}

namespace tolmar::testing {

// The loop of the run as its steps read: readLine, convertLine and
// atEndOfData, one line at a time.
void convertSourceLineByLine(textfile::FileTable& files, int sourceFile, int outputFile);

// The block's marks as conversion::markBlock16 and markBlock32 make them,
// one byte at a time, trying every place for both keywords.
void markBlockPlain(const std::uint8_t* block, std::size_t size, conversion::BlockMarks& lines);

}  // namespace tolmar::testing
