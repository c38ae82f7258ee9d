#include "host/posix/standard_streams_posix.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "host/posix/waiting.h"

namespace tolmar::host {

PosixStandardStreams::PosixStandardStreams()
    : inputIsTerminal_(::isatty(STDIN_FILENO) == 1), outputIsTerminal_(::isatty(STDOUT_FILENO) == 1) {}

std::optional<std::uint8_t> PosixStandardStreams::readInputByte() {
    while (!redirected_.hasByte()) {
        if (ended_) return std::nullopt;
        char chunk[512];
        waitUntilReady(STDIN_FILENO, POLLIN, -1);
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended_ = true;
            redirected_.end();
            continue;
        }
        redirected_.add(std::string_view(chunk, static_cast<std::size_t>(n)));
    }
    return redirected_.take();
}

void PosixStandardStreams::writeOutput(std::string_view bytes) {
    // A pipe that nobody reads must not hold off a termination signal: each
    // piece waits until the pipe has room for it.
    constexpr std::size_t piece = 4096;
    while (!bytes.empty()) {
        waitUntilReady(STDOUT_FILENO, POLLOUT, -1);
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), std::min(piece, bytes.size()));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return;  // a failed write is ignored
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace tolmar::host
