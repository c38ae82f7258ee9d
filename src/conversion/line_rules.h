#pragma once

// The two rewriting rules and the text operations they use.

#include <string_view>

#include "common/text_line.h"
#include "conversion/block_marking.h"
#include "conversion/text_operations.h"

namespace tolmar::textfile {
class FileTable;
class OpenFile;
}

namespace tolmar::conversion {

// The two keywords the rules look for.
inline constexpr KeywordPair ruleKeywords("LAYERCALL", "REFPOINT");

// Applies the LayerCall rule, then the RefPoint rule, to one source line and
// writes the result (after the marker line where the LayerCall rule applied)
// to the given file. Raises RunError 5 or 14 as the rules say. A rewritten
// line is built in rewritten, whose storage the caller keeps from one line
// to the next so that it is allocated only when a line is longer than all
// before; its content on entry does not matter.
void convertLine(textfile::FileTable& files, int fileNumber, const TextLine& line, TextLine& rewritten);

}  // namespace tolmar::conversion
