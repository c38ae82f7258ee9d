#pragma once

#include <cstddef>
#include <string>

namespace tolmar {

// One line of text as code page 437 bytes, without its line end. Bytes are
// kept in a std::string for its small-buffer and append performance; nothing
// ever treats them as characters of a locale.
using TextLine = std::string;

// The longest line the rewriting rules may build and the output may hold.
inline constexpr std::size_t maxLineLength = 32767;

}  // namespace tolmar
