/*
 * Loops over write(2), advancing data and shrinking size by what each call took; a return of 0
 * ends it too.
 */
#include "host/posix/descriptor_io.h"

#include <cerrno>
#include <unistd.h>

namespace tolmar::host {

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace tolmar::host
