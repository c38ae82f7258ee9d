#pragma once

// The text operations of the rewriting rules, over bytes. Positions are
// 1-based, 0 meaning "not found".

#include <cstddef>
#include <string_view>

#include "common/text_line.h"

namespace tolmar::conversion {

// The upper-case counterpart of a line byte for the keyword test: a-z and
// A-Z give their capital, 0x98 gives Y, 0xA6 A and 0xA7 O; every other byte
// gives 0, which matches no letter of a keyword.
char keywordCounterpart(char byte);

// Whether the keyword (capitals only) occurs in the upper-case form of line.
bool holdsKeyword(std::string_view line, std::string_view keyword);

// The position of the first place where sought matches line byte for byte.
std::size_t search(std::string_view line, std::string_view sought);

// The first keep bytes of line; a negative keep raises RunError 5.
TextLine firstBytes(std::string_view line, long keep);

// head followed by tail; more than maxLineLength bytes raise RunError 5.
TextLine appendText(TextLine head, std::string_view tail);

}  // namespace tolmar::conversion
