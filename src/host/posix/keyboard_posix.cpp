#include "host/posix/keyboard_posix.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "host/key_decoder.h"
#include "host/posix/cursor_form_query.h"
#include "host/posix/descriptor_io.h"
#include "host/posix/waiting.h"

namespace tolmar::host {
namespace {

// How long a terminal may take to answer a request. Terminals answer at
// once; one that answers nothing at all costs this at the start.
constexpr int replyWaitMs = 250;

}  // namespace

void PosixKeyboard::takeKeysTypedInLineMode() {
    int waiting = 0;
    if (::ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0) lineModeBytes_ = static_cast<std::size_t>(waiting);
}

std::optional<int> PosixKeyboard::askCursorForm(int screenFd) {
    const std::string_view query = cursorFormQuery();
    writeAll(screenFd, query.data(), query.size());
    std::optional<int> form;
    // Keys already waiting come before the replies and stay.
    std::string waiting = std::move(buffer_);
    buffer_.clear();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(replyWaitMs);
    bool answered = false;
    while (!answered) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !readMore(static_cast<int>(left))) break;
        answered = takeCursorFormReplies(buffer_, form);
    }
    buffer_.insert(0, waiting);
    return form;
}

bool PosixKeyboard::readMore(int timeoutMs) {
    while (!ended_) {
        if (!waitUntilReady(fd_, POLLIN, timeoutMs)) return false;
        char chunk[256];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            ended_ = true;  // hang-up or end of input: no key can come any more
            awaitHangUpSignal();
            return false;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char byte = chunk[i];
            // Line mode made Enter a LF in the keys typed before the run.
            const bool typedInLineMode = lineModeBytes_ > 0;
            if (typedInLineMode) --lineModeBytes_;
            const bool loneLf = lineEnd_.loneLf(byte);
            if (byte == '\n' && (typedInLineMode || (lfIsEnter_ && loneLf))) chunk[i] = '\r';
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    return false;
}

std::optional<Key> PosixKeyboard::readKey() {
    for (;;) {
        if (const auto decoded = decodeKey(buffer_, false, forms_)) {
            buffer_.erase(0, decoded->consumed);
            if (decoded->dropped) continue;
            return decoded->key;
        }
        if (buffer_.empty()) {
            if (!readMore(-1)) return std::nullopt;
            continue;
        }
        if (!readMore(sequenceWaitMs)) {
            const auto decoded = decodeKey(buffer_, true, forms_);
            buffer_.erase(0, decoded->consumed);
            if (decoded->dropped) continue;
            return decoded->key;
        }
    }
}

void PosixKeyboard::dropReports() {
    for (auto decoded = decodeKey(buffer_, false, forms_); decoded && decoded->dropped;
         decoded = decodeKey(buffer_, false, forms_)) {
        buffer_.erase(0, decoded->consumed);
    }
}

bool PosixKeyboard::keyWaiting() {
    // A report alone is no key waiting: what it holds back would wait for it.
    dropReports();
    if (buffer_.empty() && !ended_ && readMore(0)) dropReports();
    return !buffer_.empty();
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
