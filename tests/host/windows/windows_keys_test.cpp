// Console key events as keys of the key table.

#include "host/windows/windows_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolmar::host {
namespace {

// Builds one console key record by hand for the tables below. The record is zeroed first, so the
// scan code stays 0 and the mapping has to work from the virtual key, the character, the modifier
// state and the press flag. The defaults describe a press without modifiers; a release must spell
// out its state as well, as in event('A', L'a', 0, FALSE).
KEY_EVENT_RECORD event(WORD vk, wchar_t character, DWORD state = 0, BOOL down = TRUE) {
    KEY_EVENT_RECORD e{};
    e.bKeyDown = down;
    e.wRepeatCount = 1;
    e.wVirtualKeyCode = vk;
    e.uChar.UnicodeChar = character;
    e.dwControlKeyState = state;
    return e;
}

constexpr DWORD ctrl = LEFT_CTRL_PRESSED;
constexpr DWORD rightCtrl = RIGHT_CTRL_PRESSED;
constexpr DWORD alt = LEFT_ALT_PRESSED;
// Windows reports AltGr as right Alt together with left Ctrl. The mapping has to tell this pair
// from Ctrl or Alt alone: Q with '@' under AltGr is a character, while X with 'x' under Alt is
// KeyCode::other.
constexpr DWORD altGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
constexpr DWORD shift = SHIFT_PRESSED;
// The console sets this flag for the separate arrow and navigation keys and for the keypad Enter;
// the keypad's own arrows come without it. Without Alt both forms must give the same key. With Alt
// it decides: an enhanced arrow is KeyCode::other, an arrow without the flag is part of a keypad
// code and no key.
constexpr DWORD enhanced = ENHANCED_KEY;
constexpr DWORD numLock = NUMLOCK_ON;

// The byte of 0 is an expectation too, since the tables compare it for each key: the euro sign
// must give KeyCode::other with byte 0, not a remnant of its character.
Key k(KeyCode code, std::uint8_t byte = 0) { return Key{code, byte}; }

// Each row is a single event that must give a key, if only KeyCode::other. Characters are expected
// as code page 437 bytes, so U+00E4 becomes 0x84. Where the character tells keys apart it decides:
// Return with 13 or 10 gives that control byte, and 0x1B from the key 0xDB is escape. The last row
// is a release that still counts, because Windows delivers a character typed as Alt and digits
// when Alt is let go.
TEST(WindowsKeys, KeyTable) {
    const struct {
        const char* name;
        KEY_EVENT_RECORD event;
        Key key;
    } cases[] = {
        {"a", event('A', L'a'), k(KeyCode::character, 'a')},
        {"A", event('A', L'A', shift), k(KeyCode::character, 'A')},
        {"umlaut", event(0xDE, L'\u00e4'), k(KeyCode::character, 0x84)},
        {"sharp s", event(0xDB, L'\u00df'), k(KeyCode::character, 0xE1)},
        {"euro, not in cp437", event('E', L'\u20ac', altGr), k(KeyCode::other)},
        {"AltGr types @", event('Q', L'@', altGr), k(KeyCode::character, '@')},
        {"AltGr types backslash", event(0xDB, L'\\', altGr | enhanced), k(KeyCode::character, '\\')},
        {"Enter", event(VK_RETURN, L'\r'), k(KeyCode::control, 13)},
        {"keypad Enter", event(VK_RETURN, L'\r', enhanced), k(KeyCode::control, 13)},
        {"Ctrl-Enter", event(VK_RETURN, L'\n', ctrl), k(KeyCode::control, 10)},
        {"Backspace", event(VK_BACK, L'\b'), k(KeyCode::backspace)},
        {"Ctrl-Backspace", event(VK_BACK, 0x7F, ctrl), k(KeyCode::character, 0x7F)},
        {"Tab", event(VK_TAB, L'\t'), k(KeyCode::control, 9)},
        {"Shift-Tab", event(VK_TAB, L'\t', shift), k(KeyCode::other)},
        {"Esc", event(VK_ESCAPE, 0x1B), k(KeyCode::escape)},
        {"Esc without its character", event(VK_ESCAPE, 0), k(KeyCode::escape)},
        {"Ctrl-[", event(0xDB, 0x1B, ctrl), k(KeyCode::escape)},
        {"Ctrl-A", event('A', 1, ctrl), k(KeyCode::control, 1)},
        {"Ctrl-C", event('C', 3, ctrl), k(KeyCode::control, 3)},
        {"right Ctrl-C", event('C', 3, rightCtrl), k(KeyCode::control, 3)},
        {"Ctrl-T", event('T', 20, ctrl), k(KeyCode::control, 20)},
        {"Ctrl-2", event('2', 0, ctrl), k(KeyCode::other)},
        {"Ctrl-Break", event(VK_CANCEL, 0, ctrl | enhanced), k(KeyCode::ctrlBreak)},
        {"Ins", event(VK_INSERT, 0, enhanced), k(KeyCode::insert)},
        {"keypad Ins", event(VK_INSERT, 0), k(KeyCode::insert)},
        {"Del", event(VK_DELETE, 0, enhanced), k(KeyCode::del)},
        {"Left", event(VK_LEFT, 0, enhanced), k(KeyCode::left)},
        {"Shift-Left", event(VK_LEFT, 0, enhanced | shift), k(KeyCode::left)},
        {"Right", event(VK_RIGHT, 0, enhanced), k(KeyCode::right)},
        {"Up", event(VK_UP, 0, enhanced), k(KeyCode::up)},
        {"Down", event(VK_DOWN, 0, enhanced), k(KeyCode::down)},
        {"Ctrl-Up", event(VK_UP, 0, ctrl | enhanced), k(KeyCode::other)},
        {"Home", event(VK_HOME, 0, enhanced), k(KeyCode::home)},
        {"End", event(VK_END, 0, enhanced), k(KeyCode::end)},
        {"PgUp", event(VK_PRIOR, 0, enhanced), k(KeyCode::pageUp)},
        {"PgDn", event(VK_NEXT, 0, enhanced), k(KeyCode::pageDown)},
        {"Ctrl-Left", event(VK_LEFT, 0, ctrl | enhanced), k(KeyCode::ctrlLeft)},
        {"Ctrl-Right", event(VK_RIGHT, 0, ctrl | enhanced), k(KeyCode::ctrlRight)},
        {"Ctrl-Home", event(VK_HOME, 0, ctrl | enhanced), k(KeyCode::ctrlHome)},
        {"Ctrl-End", event(VK_END, 0, ctrl | enhanced), k(KeyCode::ctrlEnd)},
        {"Ctrl-PgDn", event(VK_NEXT, 0, ctrl | enhanced), k(KeyCode::ctrlPageDown)},
        {"Ctrl-PgUp", event(VK_PRIOR, 0, ctrl | enhanced), k(KeyCode::other)},
        {"F1", event(VK_F1, 0), k(KeyCode::function, 1)},
        {"F10", event(VK_F10, 0), k(KeyCode::function, 10)},
        {"F11", event(VK_F11, 0), k(KeyCode::function, 11)},
        {"F12", event(VK_F12, 0), k(KeyCode::function, 12)},
        {"Shift-F1", event(VK_F1, 0, shift), k(KeyCode::other)},
        {"Ctrl-F12", event(VK_F12, 0, ctrl), k(KeyCode::other)},
        {"Alt-F4", event(VK_F4, 0, alt), k(KeyCode::other)},
        {"Alt-x", event('X', L'x', alt), k(KeyCode::other)},
        {"Alt-Left", event(VK_LEFT, 0, alt | enhanced), k(KeyCode::other)},
        {"keypad Left without NumLock", event(VK_LEFT, 0), k(KeyCode::left)},
        {"keypad 5 without NumLock", event(VK_CLEAR, 0), k(KeyCode::other)},
        {"keypad 7 with NumLock", event(VK_NUMPAD7, L'7', numLock), k(KeyCode::character, '7')},
        {"character typed as Alt and keypad digits", event(VK_MENU, L'\u00fc', 0, FALSE),
         k(KeyCode::character, 0x81)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto key = keyFromEvent(c.event);
        // Must stop the test here, because the lines below dereference the optional.
        ASSERT_TRUE(key.has_value());
        // The casts let a failure show the codes as numbers.
        EXPECT_EQ(static_cast<int>(key->code), static_cast<int>(c.key.code));
        EXPECT_EQ(key->byte, c.key.byte);
    }
}

// An empty result means that nothing was typed, which differs from KeyCode::other, a key without a
// function. The release of Alt is in both tables: with character 0 it is no key, with a character
// it is one. Keypad digits pressed under Alt give nothing themselves, as their character follows
// with that release.
TEST(WindowsKeys, EventsThatAreNoKey) {
    const struct {
        const char* name;
        KEY_EVENT_RECORD event;
    } cases[] = {
        {"release of a", event('A', L'a', 0, FALSE)},
        {"release of Alt alone", event(VK_MENU, 0, 0, FALSE)},
        {"Shift", event(VK_SHIFT, 0, shift)},
        {"Ctrl", event(VK_CONTROL, 0, ctrl)},
        {"Alt", event(VK_MENU, 0, alt)},
        {"CapsLock", event(VK_CAPITAL, 0)},
        {"NumLock", event(VK_NUMLOCK, 0, enhanced)},
        {"Windows key", event(VK_LWIN, 0, enhanced)},
        {"Pause", event(VK_PAUSE, 0)},
        {"keypad 1 with Alt, NumLock on", event(VK_NUMPAD1, 0, alt | numLock)},
        {"keypad 2 with Alt, NumLock off", event(VK_DOWN, 0, alt)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(keyFromEvent(c.event).has_value());
    }
}

// Feeds the events through keyFromEvent one at a time and in order, dropping those that give no
// key, so the result may be shorter than the input or empty.
std::vector<Key> keysOf(const std::vector<KEY_EVENT_RECORD>& events) {
    std::vector<Key> keys;
    for (const KEY_EVENT_RECORD& e : events) {
        if (const auto key = keyFromEvent(e)) keys.push_back(*key);
    }
    return keys;
}

// Event sequences as the console gives them for a German layout, whose dead
// keys are ^ (VK_OEM_5) and the key of acute and grave (VK_OEM_6, grave with
// Shift): the dead key and the modifiers sound nothing, the composed character comes with the
// key that completes it.
TEST(WindowsKeys, DeadKeysAndAltGrOfAGermanLayout) {
    // Unlike altGr above, this state carries the enhanced flag as well, which Windows sets for the
    // right Alt key; the characters must come out the same with it.
    const DWORD rightAlt = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED | enhanced;
    // In "^ then e" the dead key's press has character 0 and gives nothing, nor do the two
    // releases, though that of E carries a character; only the press of E with U+00EA counts, as
    // 0x88. In "^ twice" the second stroke arrives as two presses with '^', so two keys are
    // expected.
    const struct {
        const char* name;
        std::vector<KEY_EVENT_RECORD> events;
        std::vector<Key> keys;
    } cases[] = {
        {"^ then e",
         {event(VK_OEM_5, 0), event(VK_OEM_5, 0, 0, FALSE), event('E', L'\u00ea'), event('E', L'\u00ea', 0, FALSE)},
         {k(KeyCode::character, 0x88)}},
        {"^ twice",
         {event(VK_OEM_5, 0), event(VK_OEM_5, 0, 0, FALSE), event(VK_OEM_5, L'^'), event(VK_OEM_5, L'^')},
         {k(KeyCode::character, '^'), k(KeyCode::character, '^')}},
        {"^ then blank", {event(VK_OEM_5, 0), event(VK_SPACE, L'^')}, {k(KeyCode::character, '^')}},
        {"acute then e", {event(VK_OEM_6, 0), event('E', L'\u00e9')}, {k(KeyCode::character, 0x82)}},
        {"Shift, grave, then a",
         {event(VK_SHIFT, 0, shift), event(VK_OEM_6, 0, shift), event(VK_OEM_6, 0, shift, FALSE),
          event(VK_SHIFT, 0, 0, FALSE), event('A', L'\u00e0')},
         {k(KeyCode::character, 0x85)}},
        {"acute then blank: a character code page 437 lacks",
         {event(VK_OEM_6, 0), event(VK_SPACE, L'\u00b4')}, {k(KeyCode::other)}},
        {"AltGr+Q",
         {event(VK_CONTROL, 0, ctrl), event(VK_MENU, 0, rightAlt), event('Q', L'@', rightAlt),
          event('Q', L'@', rightAlt, FALSE), event(VK_MENU, 0, 0, FALSE), event(VK_CONTROL, 0, 0, FALSE)},
         {k(KeyCode::character, '@')}},
        {"AltGr held, sent as the left and right keys",
         {event(VK_LCONTROL, 0, ctrl), event(VK_RMENU, 0, rightAlt), event(0xDB, L'\\', rightAlt)},
         {k(KeyCode::character, '\\')}},
        {"Shift alone", {event(VK_LSHIFT, 0, shift), event(VK_RSHIFT, 0, shift)}, {}},
        {"a dead key with AltGr", {event(VK_OEM_4, 0, rightAlt), event('A', L'a')}, {k(KeyCode::character, 'a')}},
        // A key without a character that is no dead key still sounds the bell.
        {"Ctrl-2 after a dead key", {event(VK_OEM_5, 0), event('2', 0, ctrl)}, {k(KeyCode::other)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Key> keys = keysOf(c.events);
        // Equal sizes keep c.keys[i] in range in the loop below; for "Shift alone" both are empty
        // and the loop does not run.
        ASSERT_EQ(keys.size(), c.keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(static_cast<int>(keys[i].code), static_cast<int>(c.keys[i].code)) << i;
            EXPECT_EQ(keys[i].byte, c.keys[i].byte) << i;
        }
    }
    // With Ctrl or Alt alone such a key is a key of its own: the bell.
    for (DWORD state : {ctrl, alt}) {
        // The table above expects nothing from a dead key that is unmodified or held with Shift or
        // AltGr, so the mapping must look at the modifiers before it drops a key without a
        // character.
        const auto key = keyFromEvent(event(VK_OEM_5, 0, state));
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(static_cast<int>(key->code), static_cast<int>(KeyCode::other));
    }
}

// Ctrl-C and Ctrl-Break events go into the console input as these records.
TEST(WindowsKeys, CtrlEventRecordsAreReadAsTheirKeys) {
    // The argument chooses the record: false for Ctrl-C, true for Ctrl-Break. Both are read back
    // through keyFromEvent, so a change to either function has to keep them in agreement.
    const auto ctrlC = keyFromEvent(ctrlKeyRecord(false).Event.KeyEvent);
    ASSERT_TRUE(ctrlC.has_value());
    EXPECT_EQ(static_cast<int>(ctrlC->code), static_cast<int>(KeyCode::control));
    // C is the third letter, hence control byte 3, the same key as a typed Ctrl-C in the key
    // table.
    EXPECT_EQ(ctrlC->byte, 3);
    const auto ctrlBreak = keyFromEvent(ctrlKeyRecord(true).Event.KeyEvent);
    ASSERT_TRUE(ctrlBreak.has_value());
    EXPECT_EQ(static_cast<int>(ctrlBreak->code), static_cast<int>(KeyCode::ctrlBreak));
}

}  // namespace
}  // namespace tolmar::host
