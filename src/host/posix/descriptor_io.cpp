/*
 * Writes whole buffers and fills closed standard descriptors through direct system calls, and
 * reports no failure to the caller.
 */
#include "host/posix/descriptor_io.h"

#include <cerrno>
#include <fcntl.h>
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

void claimStandardDescriptors() {
    // Once is enough: the terminal and the file system both ask.
    static bool claimed = false;
    if (claimed) return;
    claimed = true;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open gives the lowest free number, so going up from 0 it normally lands on fd itself;
        // dup2 and close handle any other number.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

}  // namespace tolmar::host
