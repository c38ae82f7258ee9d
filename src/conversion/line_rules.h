#pragma once

// The two rewriting rules and the text operations they use.

#include "common/text_line.h"

namespace tolmar::textfile {
class FileTable;
}

namespace tolmar::conversion {

// Applies the LayerCall rule, then the RefPoint rule, to one source line and
// writes the result (after the marker line where the LayerCall rule applied)
// to the given file. Raises RunError 5 or 14 as the rules say.
void convertLine(textfile::FileTable& files, int fileNumber, const TextLine& line);

}  // namespace tolmar::conversion
