#include "host/windows/windows_keys.h"

#include "host/terminal_cp437.h"

namespace tolmar::host {

namespace {

constexpr DWORD ctrlKeys = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr DWORD altKeys = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;

Key named(KeyCode code) { return Key{code, 0}; }

// A key of the numeric keypad, with NumLock on (the digits) or off (the
// navigation keys, which then come without the enhanced-key flag).
bool keypadKey(WORD vk, DWORD state) {
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return true;
    if ((state & ENHANCED_KEY) != 0) return false;
    switch (vk) {
        case VK_INSERT: case VK_END: case VK_DOWN: case VK_NEXT: case VK_LEFT:
        case VK_CLEAR: case VK_RIGHT: case VK_HOME: case VK_UP: case VK_PRIOR:
            return true;
        default:
            return false;
    }
}

// The keys of punctuation and accents, whose characters differ by layout:
// without Ctrl or Alt, or with AltGr, each gives a character unless it is a
// dead key. (Asking the layout itself would take user32.dll in.)
bool layoutCharacterKey(WORD vk) {
    return (vk >= VK_OEM_1 && vk <= VK_OEM_3) || (vk >= VK_OEM_4 && vk <= VK_OEM_8) || vk == VK_OEM_102;
}

// A key that gives a character: the character as a code page 437 byte, a
// control byte as such (Ctrl-A is 1), one that code page 437 lacks "other".
Key characterKey(wchar_t character) {
    if (character == 0x1B) return named(KeyCode::escape);
    if (character < 0x20) return Key{KeyCode::control, static_cast<std::uint8_t>(character)};
    if (character == 0x7F) return Key{KeyCode::character, 0x7F};  // Ctrl-Backspace, as DOS gave it
    if (const auto byte = cp437FromUnicode(static_cast<char32_t>(character))) {
        return Key{KeyCode::character, *byte};
    }
    return named(KeyCode::other);
}

}  // namespace

std::optional<Key> keyFromEvent(const KEY_EVENT_RECORD& event) {
    const WORD vk = event.wVirtualKeyCode;
    const wchar_t character = event.uChar.UnicodeChar;
    // A character typed as Alt and keypad digits comes with the release of Alt.
    if (!event.bKeyDown) {
        if (vk == VK_MENU && character != 0) return characterKey(character);
        return std::nullopt;
    }
    const bool ctrl = (event.dwControlKeyState & ctrlKeys) != 0;
    const bool alt = (event.dwControlKeyState & altKeys) != 0;
    const bool shift = (event.dwControlKeyState & SHIFT_PRESSED) != 0;

    switch (vk) {
        case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LSHIFT: case VK_RSHIFT:
        case VK_LCONTROL: case VK_RCONTROL: case VK_LMENU: case VK_RMENU: case VK_CAPITAL:
        case VK_NUMLOCK: case VK_SCROLL: case VK_LWIN: case VK_RWIN: case VK_PAUSE:
        case VK_PROCESSKEY:  // a key an input method takes for a character to come
            return std::nullopt;
        case VK_CANCEL: return named(KeyCode::ctrlBreak);
        default: break;
    }
    // A dead key sounds nothing: the character it prepares comes with the next key.
    const bool altGr = (event.dwControlKeyState & RIGHT_ALT_PRESSED) != 0 && ctrl;
    if (character == 0 && layoutCharacterKey(vk) && (ctrl == alt || altGr)) return std::nullopt;
    // Keypad digits typed with Alt held make one character, which comes
    // with the release of Alt; they are no keys of their own.
    if (alt && !ctrl && keypadKey(vk, event.dwControlKeyState)) return std::nullopt;
    // Right Alt is Ctrl and Alt together on many layouts, and types characters
    // there ("@", "\", "{"): a character comes first.
    if (alt && !(ctrl && character != 0)) return named(KeyCode::other);

    switch (vk) {
        case VK_BACK: return ctrl ? characterKey(0x7F) : named(KeyCode::backspace);
        case VK_TAB: return shift ? named(KeyCode::other) : Key{KeyCode::control, 9};
        case VK_RETURN: return Key{KeyCode::control, static_cast<std::uint8_t>(ctrl ? 10 : 13)};
        case VK_ESCAPE: return named(KeyCode::escape);
        case VK_PRIOR: return named(ctrl ? KeyCode::other : KeyCode::pageUp);
        case VK_NEXT: return named(ctrl ? KeyCode::ctrlPageDown : KeyCode::pageDown);
        case VK_END: return named(ctrl ? KeyCode::ctrlEnd : KeyCode::end);
        case VK_HOME: return named(ctrl ? KeyCode::ctrlHome : KeyCode::home);
        case VK_LEFT: return named(ctrl ? KeyCode::ctrlLeft : KeyCode::left);
        case VK_RIGHT: return named(ctrl ? KeyCode::ctrlRight : KeyCode::right);
        case VK_UP: return named(ctrl ? KeyCode::other : KeyCode::up);
        case VK_DOWN: return named(ctrl ? KeyCode::other : KeyCode::down);
        case VK_INSERT: return named(ctrl ? KeyCode::other : KeyCode::insert);
        case VK_DELETE: return named(ctrl ? KeyCode::other : KeyCode::del);
        default: break;
    }
    if (vk >= VK_F1 && vk <= VK_F12) {
        if (ctrl || shift) return named(KeyCode::other);
        return Key{KeyCode::function, static_cast<std::uint8_t>(vk - VK_F1 + 1)};
    }
    if (character != 0) return characterKey(character);
    return named(KeyCode::other);  // Ctrl-2, the keypad's 5 without NumLock, ...
}

INPUT_RECORD ctrlKeyRecord(bool ctrlBreak) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    key.bKeyDown = TRUE;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = ctrlBreak ? VK_CANCEL : 'C';
    key.uChar.UnicodeChar = ctrlBreak ? 0 : 3;
    key.dwControlKeyState = LEFT_CTRL_PRESSED | (ctrlBreak ? ENHANCED_KEY : 0);
    return record;
}

}  // namespace tolmar::host
