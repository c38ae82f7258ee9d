#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>

#include "common/run_error.h"

namespace tolmar {

// One line of text as code page 437 bytes, without its line end. Bytes are
// kept in a std::string for its small-buffer and append performance; nothing
// ever treats them as characters of a locale.
using TextLine = std::string;

// The longest line the rewriting rules may build and the output may hold.
inline constexpr std::size_t maxLineLength = 32767;

// Runs grow, which makes room in a line: where no memory is left for it,
// that is error 14 at site.
template <class Grow>
void growLine(Site site, Grow&& grow) {
    try {
        grow();
    } catch (const std::bad_alloc&) {
        throw RunError(14, site);
    } catch (const std::length_error&) {
        throw RunError(14, site);
    }
}

}  // namespace tolmar
