#pragma once

#include <string>

#include "host/keyboard_interface.h"

namespace tolmar::host {

// Keys from a terminal in raw mode (the terminal object sets the mode).
class PosixKeyboard final : public Keyboard {
public:
    explicit PosixKeyboard(int fd) : fd_(fd) {}
    std::optional<Key> readKey() override;
    bool keyWaiting() override;
    void discardKeys() override;
    void pause() override;

private:
    bool readMore(int timeoutMs);

    int fd_;
    std::string buffer_;
    bool ended_ = false;
};

}  // namespace tolmar::host
