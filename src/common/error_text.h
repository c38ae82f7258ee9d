#pragma once

#include <string_view>

namespace tolmar {

// The German text for a run-time error number, as code page 437 bytes; the
// fallback text for a number that has none.
std::string_view errorText(int number);

}  // namespace tolmar
