#pragma once

// The keyboard as the device "KYBD:": the keys typed are data, not shown.
// A character gives its code page 437 byte, a key that sends a control byte
// gives that byte (Enter 13, Tab 9), Backspace 8 and Esc 27; keys that send
// no character (arrows, F-keys and the like) give nothing.

#include "host/keyboard_interface.h"
#include "textfile/file_table.h"

namespace tolmar::console {

class ConsoleKeyboardDevice final : public textfile::KeyboardDevice {
public:
    // keyboard may be null: the device is then at the end of its data.
    explicit ConsoleKeyboardDevice(host::Keyboard* keyboard) : keyboard_(keyboard) {}
    std::optional<std::uint8_t> readKeyByte() override;

private:
    host::Keyboard* keyboard_;
};

}  // namespace tolmar::console
