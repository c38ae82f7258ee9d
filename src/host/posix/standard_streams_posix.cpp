#include "host/posix/standard_streams_posix.h"

#include <cerrno>
#include <unistd.h>

#include "host/posix/descriptor_io.h"
#include "host/termination.h"

namespace tolmar::host {

PosixStandardStreams::PosixStandardStreams()
    : inputIsTerminal_(::isatty(STDIN_FILENO) == 1), outputIsTerminal_(::isatty(STDOUT_FILENO) == 1) {}

std::optional<std::uint8_t> PosixStandardStreams::readInputByte() {
    while (next_ >= buffer_.size()) {
        if (ended_) return std::nullopt;
        char chunk[512];
        checkTermination();
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended_ = true;
            return std::nullopt;
        }
        buffer_.assign(chunk, static_cast<std::size_t>(n));
        next_ = 0;
    }
    return static_cast<std::uint8_t>(buffer_[next_++]);
}

bool PosixStandardStreams::inputWaiting() { return next_ < buffer_.size(); }

void PosixStandardStreams::writeOutput(std::string_view bytes) {
    writeAll(STDOUT_FILENO, bytes.data(), bytes.size());
}

}  // namespace tolmar::host
