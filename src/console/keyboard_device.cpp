/*
 * Turns keys into single data bytes, waiting in readKey until one arrives that has a byte; a null
 * keyboard or an ended input gives nullopt.
 */
#include "console/keyboard_device.h"

namespace tolmar::console {

std::optional<std::uint8_t> ConsoleKeyboardDevice::readKeyByte() {
    if (keyboard_ == nullptr) return std::nullopt;
    for (;;) {
        const auto key = keyboard_->readKey();
        if (!key) return std::nullopt;
        switch (key->code) {
            case host::KeyCode::character:
            case host::KeyCode::control: return key->byte;
            case host::KeyCode::backspace: return 8;
            case host::KeyCode::escape: return 27;
            // Leaves only the switch, so the loop reads the next key.
            default: break;  // sends no character
        }
    }
}

}  // namespace tolmar::console
