// The straight calls of a block channel, whose native value is a file
// descriptor (PosixFileSystem::blockChannel). Apart from the file system,
// so that what links the file layer without the disk (the fuzz targets)
// has them too.

#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "host/file_system.h"

namespace tolmar::host {

// Each is the system's call as the function's last step, which g++ makes a
// jump: the call returns straight to the caller. A failure (-1) is taken up
// again by the file system's read or write, which report it.
std::ptrdiff_t readStraight(BlockChannel channel, std::uint8_t* buffer, std::size_t size) {
    return ::read(static_cast<int>(channel.native), buffer, size);
}

std::ptrdiff_t writeStraight(BlockChannel channel, const std::uint8_t* data, std::size_t size) {
    return ::write(static_cast<int>(channel.native), data, size);
}

}  // namespace tolmar::host
