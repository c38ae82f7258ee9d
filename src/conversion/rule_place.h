#pragma once

// The marking of a block: its line ends and other special bytes, and the
// places where a rule may apply.

#include <cstddef>
#include <cstdint>

#include "textfile/line_end_scan.h"

namespace tolmar::conversion {

// For the file layer: the bits of block[0, size) (size at most 512) in
// lines, its places those where LAYERCALL or REFPOINT stands whole in the
// upper-case form. Only a line holding one of them can be changed by the
// rules. Reads block[0, textfile::BlockLines::scanReach). In the widest
// steps this CPU has: the marking widestMarking gives.
void markBlock(const std::uint8_t* block, std::size_t size, textfile::BlockLines& lines);

// markBlock32 where wideLanesAvailable(), else markBlock16: for the loop,
// which takes it once and not for every block (the flag it reads is mostly
// out of the cache by then).
using BlockMarking = void (*)(const std::uint8_t* block, std::size_t size, textfile::BlockLines& lines);
BlockMarking widestMarking();

// The same sixteen and 32 bytes at a time: where vectorScans holds, the
// wide one only where wideLanesAvailable(); and one byte at a time, trying
// every place, the reference for them.
void markBlock16(const std::uint8_t* block, std::size_t size, textfile::BlockLines& lines);
void markBlock32(const std::uint8_t* block, std::size_t size, textfile::BlockLines& lines);
void markBlockPlain(const std::uint8_t* block, std::size_t size, textfile::BlockLines& lines);

}  // namespace tolmar::conversion
