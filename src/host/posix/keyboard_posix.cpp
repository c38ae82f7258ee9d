#include "host/posix/keyboard_posix.h"

#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "host/key_decoder.h"
#include "host/posix/waiting.h"

namespace tolmar::host {
namespace {

// How long the rest of a sequence may take to come after its ESC. Keys send
// their sequences in one go; a person cannot type ESC and [ this fast.
constexpr int sequenceWaitMs = 40;
constexpr int keyPromptPauseMs = 150;

}  // namespace

void PosixKeyboard::takeKeysTypedInLineMode() {
    int waiting = 0;
    if (::ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0) lineModeBytes_ = static_cast<std::size_t>(waiting);
}

bool PosixKeyboard::readMore(int timeoutMs) {
    while (!ended_) {
        if (!waitUntilReady(fd_, POLLIN, timeoutMs)) return false;
        char chunk[256];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            ended_ = true;  // hang-up or end of input: no key can come any more
            return false;
        }
        // Line mode made Enter a LF in the keys typed before the run.
        for (ssize_t i = 0; i < n && lineModeBytes_ > 0; ++i, --lineModeBytes_) {
            if (chunk[i] == '\n') chunk[i] = '\r';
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
    lineModeBytes_ = 0;
    // Bytes already on their way (a pseudo-terminal's master writes) go too.
    for (int i = 0; i < 64 && readMore(0); ++i) buffer_.clear();
    buffer_.clear();
}

void PosixKeyboard::pause() { pauseFor(keyPromptPauseMs); }

}  // namespace tolmar::host
