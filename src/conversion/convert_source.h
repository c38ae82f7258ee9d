#pragma once

// The loop of the run: the whole source converted into the output.

#include <string_view>

#include "common/text_line.h"

namespace tolmar::textfile {
class FileTable;
}

namespace tolmar::conversion {

// Both ways in convert the source open as file 1 into the output open as
// file 2, which is OUTPUT.SCA unless the command line names another.
inline constexpr int sourceFile = 1;
inline constexpr int outputFile = 2;
inline constexpr std::string_view outputName = "OUTPUT.SCA";

// Reads the source, open as sourceFile, to its end and writes each line
// converted to outputFile: the first line without a test before it, then
// line after line while atEndOfData says there is more. Between those
// steps the lines of each block are taken where they stand: runs of lines
// without a keyword are copied block to block, lines with one are converted
// there (convertLineInBlock); the rare others (a special byte in them, or
// running across more than one block end) are read and converted on their
// own. line and rewritten are the run's storage, kept from one line to the
// next.
void convertSource(textfile::FileTable& files, int sourceFile, int outputFile, TextLine& line,
                   TextLine& rewritten);

}  // namespace tolmar::conversion
