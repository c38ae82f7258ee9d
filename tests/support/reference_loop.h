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

// The block's keyword starts as conversion::markBlock16 and markBlock32 make
// them, trying every place for both keywords. (The line marks' plain
// version is the file layer's own, textfile::markLinesPlain.)
void markBlockPlain(const std::uint8_t* block, std::size_t size, conversion::BlockMarks& marks);

}  // namespace tolmar::testing
