#include <gtest/gtest.h>

#include <random>

#include "host/key_decoder.h"
#include "host/terminal_cp437.h"

namespace tolmar::host {
namespace {

struct DecodeCase {
    const char* bytes;
    KeyCode code;
    std::uint8_t byte;
};

TEST(KeyDecoderTest, NamedKeysInEachTerminalsForm) {
    const std::vector<DecodeCase> cases = {
        // arrows: normal and application mode (xterm, VT220, Linux console, rxvt)
        {"\x1b[A", KeyCode::up, 0}, {"\x1b[B", KeyCode::down, 0},
        {"\x1b[C", KeyCode::right, 0}, {"\x1b[D", KeyCode::left, 0},
        {"\x1bOA", KeyCode::up, 0}, {"\x1bOB", KeyCode::down, 0},
        {"\x1bOC", KeyCode::right, 0}, {"\x1bOD", KeyCode::left, 0},
        // Ctrl-arrows: xterm, old xterm, rxvt
        {"\x1b[1;5D", KeyCode::ctrlLeft, 0}, {"\x1b[1;5C", KeyCode::ctrlRight, 0},
        {"\x1bO5D", KeyCode::ctrlLeft, 0}, {"\x1bOd", KeyCode::ctrlLeft, 0}, {"\x1bOc", KeyCode::ctrlRight, 0},
        {"\x1b[1;5A", KeyCode::other, 0}, {"\x1b[1;2C", KeyCode::other, 0}, {"\x1b[d", KeyCode::other, 0},
        // Home and End: xterm, xterm application mode, Linux console/VT220, rxvt
        {"\x1b[H", KeyCode::home, 0}, {"\x1b[F", KeyCode::end, 0},
        {"\x1bOH", KeyCode::home, 0}, {"\x1bOF", KeyCode::end, 0},
        {"\x1b[1~", KeyCode::home, 0}, {"\x1b[4~", KeyCode::end, 0},
        {"\x1b[7~", KeyCode::home, 0}, {"\x1b[8~", KeyCode::end, 0},
        {"\x1b[1;5H", KeyCode::ctrlHome, 0}, {"\x1b[1;5F", KeyCode::ctrlEnd, 0},
        {"\x1b[7^", KeyCode::ctrlHome, 0}, {"\x1b[8^", KeyCode::ctrlEnd, 0},
        {"\x1b[7$", KeyCode::other, 0},
        // Ins, Del, PgUp, PgDn
        {"\x1b[2~", KeyCode::insert, 0}, {"\x1b[3~", KeyCode::del, 0},
        {"\x1b[5~", KeyCode::pageUp, 0}, {"\x1b[6~", KeyCode::pageDown, 0},
        {"\x1b[6;5~", KeyCode::ctrlPageDown, 0}, {"\x1b[6^", KeyCode::ctrlPageDown, 0},
        {"\x1b[3;5~", KeyCode::other, 0},
        // F-keys: xterm, Linux console, rxvt/VT220
        {"\x1bOP", KeyCode::function, 1}, {"\x1bOQ", KeyCode::function, 2},
        {"\x1bOR", KeyCode::function, 3}, {"\x1bOS", KeyCode::function, 4},
        {"\x1b[[A", KeyCode::function, 1}, {"\x1b[[E", KeyCode::function, 5},
        {"\x1b[11~", KeyCode::function, 1}, {"\x1b[15~", KeyCode::function, 5},
        {"\x1b[17~", KeyCode::function, 6}, {"\x1b[21~", KeyCode::function, 10},
        {"\x1b[23~", KeyCode::function, 11}, {"\x1b[24~", KeyCode::function, 12},
        {"\x1b[1;2P", KeyCode::other, 0}, {"\x1b[15;5~", KeyCode::other, 0}, {"\x1b[25~", KeyCode::other, 0},
        // Shift-Tab, keypad, Pause/Break
        {"\x1b[Z", KeyCode::other, 0}, {"\x1bOM", KeyCode::control, 13}, {"\x1bOq", KeyCode::character, '1'},
        {"\x1b[P", KeyCode::ctrlBreak, 0},
        // modified-key reporting: Ctrl-Enter is Ctrl-J, Ctrl with a letter its
        // control byte, an unmodified key itself, other modifiers other
        {"\x1b[27;5;13~", KeyCode::control, 10}, {"\x1b[13;5u", KeyCode::control, 10},
        {"\x1b[27;5;97~", KeyCode::control, 1}, {"\x1b[99;5u", KeyCode::control, 3},
        {"\x1b[13u", KeyCode::control, 13}, {"\x1b[27;1;97~", KeyCode::character, 'a'},
        {"\x1b[228u", KeyCode::character, 0x84}, {"\x1b[27u", KeyCode::escape, 0},
        {"\x1b[127;1u", KeyCode::backspace, 0},
        {"\x1bP1$r2 q\x1b\\", KeyCode::other, 0},  // a late reply to the cursor form request
        {"\x1b[13;2u", KeyCode::other, 0}, {"\x1b[27;3;13~", KeyCode::other, 0}, {"\x1b[27;5;49~", KeyCode::other, 0},
        // single bytes
        {"\x7f", KeyCode::backspace, 0}, {"\x08", KeyCode::control, 8}, {"\r", KeyCode::control, 13},
        {"\t", KeyCode::control, 9}, {"\x03", KeyCode::control, 3}, {"a", KeyCode::character, 'a'},
        // Alt with a key, as ESC and the key's bytes (rxvt also before a sequence)
        {"\x1b" "a", KeyCode::other, 0}, {"\x1b\x1b[A", KeyCode::other, 0}, {"\x1b\xc3\xa4", KeyCode::other, 0},
        // UTF-8
        {"\xc3\xa4", KeyCode::character, 0x84}, {"\xc3\x9f", KeyCode::character, 0xE1},
        {"\xc3\x9c", KeyCode::character, 0x9A}, {"\xe2\x99\xa5", KeyCode::character, 3},
        {"\xe2\x82\xac", KeyCode::other, 0},  // the euro sign is not in code page 437
        {"\xf0\x9f\x98\x80", KeyCode::other, 0},
    };
    for (const DecodeCase& c : cases) {
        const std::string bytes = c.bytes;
        const auto decoded = decodeKey(bytes + "z", false);
        ASSERT_TRUE(decoded.has_value()) << bytes.substr(1);
        EXPECT_EQ(decoded->key, (Key{c.code, c.byte})) << bytes.substr(1);
        EXPECT_EQ(decoded->consumed, bytes.size()) << bytes.substr(1);
    }
}

TEST(KeyDecoderTest, EscAloneNeedsTheWaitToBeTold) {
    EXPECT_FALSE(decodeKey("\x1b", false).has_value());
    EXPECT_EQ(decodeKey("\x1b", true)->key, (Key{KeyCode::escape, 0}));
    // A sequence cut short waits for more, then gives a key without a meaning.
    EXPECT_FALSE(decodeKey("\x1b[1;", false).has_value());
    EXPECT_EQ(decodeKey("\x1b[1;", true)->key.code, KeyCode::other);
    EXPECT_EQ(decodeKey("\x1b[1;", true)->consumed, 4u);
    EXPECT_FALSE(decodeKey("\xc3", false).has_value());
    EXPECT_EQ(decodeKey("\xc3", true)->key.code, KeyCode::other);
    EXPECT_FALSE(decodeKey("", true).has_value());
}

TEST(KeyDecoderTest, InvalidUtf8TakesOnlyItsOwnBytes) {
    EXPECT_EQ(decodeKey("\x80" "a", false)->consumed, 1u);
    EXPECT_EQ(decodeKey("\xc3" "a", false)->consumed, 1u);
    EXPECT_EQ(decodeKey("\xe0\x80\x80", false)->key.code, KeyCode::other);  // overlong
    EXPECT_EQ(decodeKey("\xed\xa0\x80", false)->key.code, KeyCode::other);  // surrogate
}

TEST(KeyDecoderTest, AnyBytesDecodeToKeysThatUseThemUp) {
    std::mt19937 random(437);
    const std::string alphabet = std::string("\x1b[O;0123456789~^$ABCDHFPZ\x7f\xc3\xa4\xe2\x82" "a");
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            bytes.push_back(random() % 3 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()]);
        }
        std::string_view rest = bytes;
        while (!rest.empty()) {
            const auto decoded = decodeKey(rest, true);
            ASSERT_TRUE(decoded.has_value());
            ASSERT_GE(decoded->consumed, 1u);
            ASSERT_LE(decoded->consumed, rest.size());
            rest.remove_prefix(decoded->consumed);
        }
    }
}

TEST(TerminalCp437Test, EveryByteHasAGlyphThatMapsBack) {
    for (int byte = 1; byte < 256; ++byte) {
        const char32_t glyph = cp437Glyph(static_cast<std::uint8_t>(byte));
        EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F) << byte;
        EXPECT_EQ(cp437FromUnicode(glyph), byte) << byte;
    }
    std::string utf8;
    appendGlyphUtf8(utf8, 0x84);
    appendGlyphUtf8(utf8, 0x01);
    appendGlyphUtf8(utf8, 0xDB);
    EXPECT_EQ(utf8, "\xc3\xa4\xe2\x98\xba\xe2\x96\x88");
}

}  // namespace
}  // namespace tolmar::host
