#pragma once

// The loop of the run: the whole source converted into the output.

#include <cstdint>

#include "common/text_line.h"

namespace tolmar::textfile {
class FileTable;
}

namespace tolmar::conversion {

// Reads the source, open as sourceFile, to its end and writes each line
// converted to outputFile: the first line without a test before it, then
// line after line while atEndOfData says there is more. The file layer
// takes the lines of each block where they stand: runs of lines that hold
// no keyword are copied block to block, and lines that do are converted
// there (convertLineInBlock); the rare others (a special byte in them, or
// running across more than one block end) are read and converted on their
// own. line and rewritten are the run's storage, kept from one line to the
// next.
void convertSource(textfile::FileTable& files, int sourceFile, int outputFile, TextLine& line,
                   TextLine& rewritten);

// The same, one line at a time through readLine, convertLine and
// atEndOfData: the plain loop that convertSource is checked against.
void convertSourceLineByLine(textfile::FileTable& files, int sourceFile, int outputFile);

}  // namespace tolmar::conversion
