#pragma once

// Turning a typed name into a full path in DOS form, or a device.

#include <cstddef>
#include <string_view>

#include "common/text_line.h"
#include "host/file_system.h"

namespace tolmar::textfile {

enum class Device { none, keyboard, screen, console, com1, com2, lpt1, lpt2, lpt3, pipe };

struct FileName {
    Device device = Device::none;  // none: a disk file named by fullPath
    TextLine fullPath;             // "C:\DIR\NAME.EXT", upper case
};

inline constexpr std::size_t maxFullPathLength = 129;

// The drive's current directory is asked of drives where the name is
// relative to it; its names, upper-cased, enter the path untested. Raises
// RunError 52 (empty name), 64 (name fault) or 68 (no such drive); what
// drives raises passes through.
FileName normaliseFileName(const TextLine& name, host::Drives& drives);

}  // namespace tolmar::textfile
