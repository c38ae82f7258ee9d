#pragma once

// The marking of a block: the places where a rule may apply.

#include <cstddef>
#include <cstdint>

#include "conversion/block_marks.h"

namespace tolmar::conversion {

// The marks of block[0, size) (size at most 512): as keyword starts those
// where LAYERCALL or REFPOINT stands whole in the upper-case form (only a
// line holding one can be changed by the rules). Reads
// block[0, BlockMarks::scanReach).
using BlockMarking = void (*)(const std::uint8_t* block, std::size_t size, BlockMarks& marks);

// The marking in the widest steps this CPU has: markBlock32 where
// wideLanesAvailable(), else markBlock16. The loop takes it once.
BlockMarking widestMarking();

// The marking sixteen and 32 bytes a step (the wide one only where
// wideLanesAvailable()).
void markBlock16(const std::uint8_t* block, std::size_t size, BlockMarks& marks);
void markBlock32(const std::uint8_t* block, std::size_t size, BlockMarks& marks);

}  // namespace tolmar::conversion
