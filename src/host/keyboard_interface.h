#pragma once

// Keys as the keyboard layer names them, and the keyboard itself.

#include <cstdint>
#include <optional>

namespace tolmar::host {

enum class KeyCode : std::uint8_t {
    character,  // a typed character; byte is its code page 437 byte
    control,    // a C0 byte 0-31 as a key sent it (Enter 13, Tab 9, Ctrl-A 1 ...)
    backspace,
    escape,
    up,
    down,
    left,
    right,
    home,
    end,
    insert,
    del,
    pageUp,
    pageDown,
    ctrlLeft,
    ctrlRight,
    ctrlHome,
    ctrlEnd,
    ctrlPageDown,
    function,   // F1-F12, unmodified; byte is the number
    ctrlBreak,
    other,      // any other key, a modified key, Alt with a key, a character code page 437 lacks
};

struct Key {
    KeyCode code = KeyCode::other;
    std::uint8_t byte = 0;
    friend bool operator==(const Key&, const Key&) = default;
};

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Waits for the next key; nullopt when the keyboard's input has ended.
    virtual std::optional<Key> readKey() = 0;
    virtual bool keyWaiting() = 0;
    virtual void discardKeys() = 0;
    // The short pause of the key prompt.
    virtual void pause() = 0;
};

}  // namespace tolmar::host
