#pragma once

// The search of a block for the places where a rule may apply.

#include <cstdint>

namespace tolmar::conversion {

// For the file layer: the first byte of the first place in [begin, end)
// where LAYERCALL or REFPOINT stands in the upper-case form, or end. Only a
// line holding one of them can be changed by the rules.
const std::uint8_t* findRulePlace(const std::uint8_t* begin, const std::uint8_t* end);

// The same sixteen and 32 places at a time, for the tests: where
// vectorScans holds, the wide one only where wideLanesAvailable().
const std::uint8_t* findRulePlace16(const std::uint8_t* begin, const std::uint8_t* end);
const std::uint8_t* findRulePlace32(const std::uint8_t* begin, const std::uint8_t* end);

}  // namespace tolmar::conversion
