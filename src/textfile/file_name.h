#pragma once

// Turning a typed name into a full path in DOS form, or a device.

#include <cstddef>
#include <string_view>

#include "common/text_line.h"

namespace tolmar::textfile {

enum class Device { none, keyboard, screen, console, com1, com2, lpt1, lpt2, lpt3, pipe };

struct FileName {
    Device device = Device::none;  // none: a disk file named by fullPath
    TextLine fullPath;             // "C:\DIR\NAME.EXT", upper case
};

inline constexpr std::size_t maxFullPathLength = 129;

// The only drive there is; it stands for the host's root directory.
inline constexpr char hostDrive = 'C';

// hostWorkingDirectory is the current directory as the host spells it
// ("/home/ann"); it becomes the current directory of drive C:.
// Raises RunError 52 (empty name), 64 (name fault) or 68 (no such drive).
FileName normaliseFileName(const TextLine& name, std::string_view hostWorkingDirectory);

}  // namespace tolmar::textfile
