#pragma once

// The next line of an open file as a value, for tests that compare lines.

#include "common/text_line.h"
#include "textfile/file_table.h"

namespace tolmar::testing {

inline TextLine readLine(textfile::FileTable& files, int fileNumber) {
    TextLine line;
    files.readLine(fileNumber, line);
    return line;
}

}  // namespace tolmar::testing
