#include "host/posix/keyboard_posix.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "host/key_decoder.h"
#include "host/posix/signals_posix.h"
#include "host/termination.h"

namespace tolmar::host {
namespace {

// How long the rest of a sequence may take to come after its ESC. Keys send
// their sequences in one go; a person cannot type ESC and [ this fast.
constexpr int sequenceWaitMs = 40;
constexpr auto keyPromptPause = std::chrono::milliseconds(150);

}  // namespace

bool PosixKeyboard::readMore(int timeoutMs) {
    while (!ended_) {
        checkTermination();
        // A termination signal wakes the wait through its own descriptor.
        pollfd p[2] = {{fd_, POLLIN, 0}, {terminationWakeFd(), POLLIN, 0}};
        const int ready = ::poll(p, p[1].fd >= 0 ? 2 : 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return false;
        if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        char chunk[256];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            ended_ = true;  // hang-up or end of input: no key can come any more
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    return false;
}

std::optional<Key> PosixKeyboard::readKey() {
    for (;;) {
        if (const auto decoded = decodeKey(buffer_, false)) {
            buffer_.erase(0, decoded->consumed);
            return decoded->key;
        }
        if (buffer_.empty()) {
            if (!readMore(-1)) return std::nullopt;
            continue;
        }
        if (!readMore(sequenceWaitMs)) {
            const auto decoded = decodeKey(buffer_, true);
            buffer_.erase(0, decoded->consumed);
            return decoded->key;
        }
    }
}

bool PosixKeyboard::keyWaiting() {
    if (!buffer_.empty()) return true;
    if (ended_) return false;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

void PosixKeyboard::discardKeys() {
    ::tcflush(fd_, TCIFLUSH);
    buffer_.clear();
    // Bytes already on their way (a pseudo-terminal's master writes) go too.
    for (int i = 0; i < 64 && readMore(0); ++i) buffer_.clear();
    buffer_.clear();
}

void PosixKeyboard::pause() { std::this_thread::sleep_for(keyPromptPause); }

}  // namespace tolmar::host
