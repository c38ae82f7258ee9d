#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "host/key_decoder.h"
#include "host/keyboard_interface.h"
#include "host/posix/unix_line_end.h"

namespace tolmar::host {

// How long the next byte of a sequence (or of one UTF-8 character) may take
// to come. Keys send their sequences in one go, but over ssh their bytes may
// come apart; a person cannot type ESC and [ this fast.
inline constexpr int sequenceWaitMs = 150;
// The key prompt's pause before it waits.
inline constexpr int keyPromptPauseMs = 150;

// Keys from a terminal in raw mode (the terminal object sets the mode).
class PosixKeyboard final : public Keyboard {
public:
    // lfIsEnter: a LF that does not follow a CR is Enter (a terminal that
    // sends its lines with LF, as Emacs' shell does).
    PosixKeyboard(int fd, KeyForms forms, bool lfIsEnter) : fd_(fd), forms_(forms), lfIsEnter_(lfIsEnter) {}
    std::optional<Key> readKey() override;
    bool keyWaiting() override;
    void discardKeys() override;
    void pause() override;

    // The keys waiting now were typed before the terminal was put into raw
    // mode, in line mode, where Enter became LF: each LF among them is read
    // as Enter. Called once the raw mode is set.
    void takeKeysTypedInLineMode();

    // Asks the terminal, through its screen's descriptor, which cursor form
    // it shows, and goes on at once: the replies are taken out of the keys
    // whenever they come, and tell is given the DECSCUSR number where the
    // terminal tells it.
    void askCursorForm(int screenFd, std::function<void(int)> tell);
    // Before the terminal is given back: waits for the replies still due, at
    // most until a short time after the request, and drops them, reading no
    // byte past them, so that keys typed after them stay for the shell. No
    // wait where they have come.
    void dropDueReplies();

private:
    bool readMore(int timeoutMs);
    // Takes the replies out of what has been read.
    void takeReplies();
    // Drops the terminal's reports at the front of what has been read.
    void dropReports();

    int fd_;
    KeyForms forms_;
    bool lfIsEnter_;
    UnixLineEnd lineEnd_;
    std::string buffer_;
    bool ended_ = false;
    std::size_t lineModeBytes_ = 0;  // bytes still to come that were typed in line mode
    bool replyDue_ = false;
    std::chrono::steady_clock::time_point replyDeadline_;
    std::function<void(int)> tellForm_;
};

}  // namespace tolmar::host
