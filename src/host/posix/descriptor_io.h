#pragma once

#include <cstddef>

namespace tolmar::host {

// Writes all of data, going on after EINTR and partial writes. A failed
// write is dropped: there is nothing to report it to. Async-signal-safe.
void writeAll(int fd, const char* data, std::size_t size);

}  // namespace tolmar::host
