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
#include "host/posix/signals_posix.h"
#include "host/posix/waiting.h"

namespace tolmar::host {
namespace {

// How long after the request its replies may still come, and are waited
// for where the run ends before them. Terminals answer at once, but over a
// slow link (ssh) the answer takes a round trip; a terminal that answers
// nothing at all costs this where a run ends sooner.
constexpr auto replyWait = std::chrono::milliseconds(500);

}  // namespace

void PosixKeyboard::takeKeysTypedInLineMode() {
    int waiting = 0;
    if (::ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0) lineModeBytes_ = static_cast<std::size_t>(waiting);
}

void PosixKeyboard::askCursorForm(int screenFd, std::function<void(int)> tell) {
    const std::string_view query = cursorFormQuery();
    writeAll(screenFd, query.data(), query.size());
    replyDue_ = true;
    replyDeadline_ = std::chrono::steady_clock::now() + replyWait;
    tellForm_ = std::move(tell);
}

void PosixKeyboard::takeReplies() {
    std::optional<int> form;
    if (takeCursorFormReplies(buffer_, form)) replyDue_ = false;
    if (form && tellForm_) tellForm_(*form);
}

void PosixKeyboard::dropDueReplies() {
    // Byte by byte, so that nothing after the replies is read.
    while (replyDue_ && !ended_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(replyDeadline_ - std::chrono::steady_clock::now());
        pollfd p[2] = {{fd_, POLLIN, 0}, {signalWakeFd(), POLLIN, 0}};
        // A signal to act on ends the wait: the run is ending anyway.
        if (left.count() <= 0 || ::poll(p, signalWakeFd() >= 0 ? 2 : 1, static_cast<int>(left.count())) <= 0) break;
        if (p[1].revents != 0) break;
        char byte = 0;
        if (::read(fd_, &byte, 1) != 1) break;
        buffer_ += byte;
        takeReplies();
    }
    buffer_.clear();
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
        if (replyDue_) takeReplies();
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
    // Replies among what waits are taken first, or they would still be due.
    for (int i = 0; i < 64 && replyDue_ && readMore(0); ++i) {
    }
    ::tcflush(fd_, TCIFLUSH);
    buffer_.clear();
    lineModeBytes_ = 0;
    // Bytes already on their way (a pseudo-terminal's master writes) go too.
    for (int i = 0; i < 64 && readMore(0); ++i) buffer_.clear();
    buffer_.clear();
}

void PosixKeyboard::pause() { pauseFor(keyPromptPauseMs); }

}  // namespace tolmar::host
