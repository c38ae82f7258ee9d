#pragma once

#include <optional>
#include <string_view>

#include "common/text_line.h"

namespace tolmar::console {

// Reads the answer out of the typed line: leading blanks skipped, a quoted
// answer taken as it stands, an unquoted one up to a comma with its trailing
// blanks removed. nullopt where the line is malformed (a comma after an
// unquoted answer, or anything but blanks after the closing quote).
std::optional<TextLine> readAnswer(std::string_view typed);

}  // namespace tolmar::console
