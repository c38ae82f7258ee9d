/*
 * Checks how bytes from a terminal become keys, and how code page 437 bytes become characters on
 * the terminal and back again. decodeKey looks at the front of the bytes received so far and gives
 * one key with the number of bytes it took, or nothing while the bytes may still be the start of
 * something longer. Its second argument says that the wait for more is over, which forces a
 * decision; the third describes the terminal's character set and whether it is the Linux console.
 * A result marked dropped uses up its bytes but is no key press. A reader removes the consumed
 * bytes and calls again, as the random test does. The later tests cover choosing the character set
 * from a codeset name and the glyphs sent in each set.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <utility>

#include "host/key_decoder.h"
#include "host/terminal_cp437.h"

namespace tolmar::host {
namespace {

// The meaning of byte depends on code: the code page 437 byte for a character, the control code
// for a control key, the number of an F-key, and 0 for the rest. The bytes are a C string, so a
// case cannot contain a zero byte.
struct DecodeCase {
    const char* bytes;
    KeyCode code;
    std::uint8_t byte;
};

TEST(KeyDecoderTest, NamedKeysInEachTerminalsForm) {
    // In the xterm forms the modifier parameter is 1 plus a bit for each key held: Shift 1, Alt 2,
    // Ctrl 4. So 5 is Ctrl alone, 2 Shift and 3 Alt. In ESC [ 27;5;97~ the 97 is the letter a, and
    // with Ctrl it becomes control byte 1; 99, the letter c, becomes 3. A code above ASCII is a
    // Unicode value: 228 is a-umlaut, byte 0x84 in code page 437.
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
        // modified-key reporting: Ctrl-Enter is Ctrl-J, Ctrl with a letter its
        // control byte, an unmodified key itself, other modifiers other
        {"\x1b[27;5;13~", KeyCode::control, 10}, {"\x1b[13;5u", KeyCode::control, 10},
        {"\x1b[27;5;97~", KeyCode::control, 1}, {"\x1b[99;5u", KeyCode::control, 3},
        {"\x1b[13u", KeyCode::control, 13}, {"\x1b[27;1;97~", KeyCode::character, 'a'},
        {"\x1b[228u", KeyCode::character, 0x84}, {"\x1b[27u", KeyCode::escape, 0},
        {"\x1b[127;1u", KeyCode::backspace, 0},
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
        // The z stands for a key typed right behind. With the wait not over, each form must be
        // recognised by its own bytes, and consumed must stop before the z: ESC [ 1;5D takes 6 of
        // 7 bytes. ESC alone cannot be tested this way, since ESC with z would be Alt-Z.
        const auto decoded = decodeKey(bytes + "z", false);
        // The messages leave out the first byte, which is ESC in most cases and would disturb the
        // terminal showing the test's output. For a one-byte case the message is therefore empty.
        ASSERT_TRUE(decoded.has_value()) << bytes.substr(1);
        EXPECT_EQ(decoded->key, (Key{c.code, c.byte})) << bytes.substr(1);
        EXPECT_EQ(decoded->consumed, bytes.size()) << bytes.substr(1);
    }
}

TEST(KeyDecoderTest, StsKeysUnderAnyTermAndPauseOnlyOnTheLinuxConsole) {
    // st sends these whatever TERM it is given (often xterm-256color); the
    // Linux console alone sends ESC [ P, for Pause.
    const KeyForms linuxConsole{TerminalCharset::utf8, true};
    struct Case {
        const char* bytes;
        KeyCode elsewhere;
        KeyCode onTheLinuxConsole;
    };
    const std::vector<Case> cases = {
        {"\x1b[P", KeyCode::del, KeyCode::ctrlBreak},     {"\x1b[4h", KeyCode::insert, KeyCode::insert},
        {"\x1b[J", KeyCode::ctrlEnd, KeyCode::ctrlEnd},   {"\x1b[M", KeyCode::other, KeyCode::other},
        {"\x1b[3~", KeyCode::del, KeyCode::del},          {"\x1b[2~", KeyCode::insert, KeyCode::insert},
        // st's Shift-Home, Shift-End, Shift-Del, Ctrl-Ins, Shift-Ins: no meaning
        {"\x1b[2J", KeyCode::other, KeyCode::other},      {"\x1b[K", KeyCode::other, KeyCode::other},
        {"\x1b[2K", KeyCode::other, KeyCode::other},      {"\x1b[L", KeyCode::other, KeyCode::other},
        {"\x1b[4l", KeyCode::other, KeyCode::other},      {"\x1b[1;2P", KeyCode::other, KeyCode::other},
    };
    for (const Case& c : cases) {
        const std::string bytes = c.bytes;
        // Each sequence is decoded twice, with the default forms and with those of the Linux
        // console, and no byte follows it.
        for (const auto& [forms, code] : {std::pair{KeyForms{}, c.elsewhere}, std::pair{linuxConsole, c.onTheLinuxConsole}}) {
            // Told at once, without waiting for more.
            const auto decoded = decodeKey(bytes, false, forms);
            ASSERT_TRUE(decoded.has_value()) << bytes.substr(1);
            EXPECT_EQ(decoded->key.code, code) << bytes.substr(1) << (forms.linuxConsole ? " on the Linux console" : "");
            EXPECT_EQ(decoded->consumed, bytes.size()) << bytes.substr(1);
            EXPECT_FALSE(decoded->dropped) << bytes.substr(1);
        }
    }
    // The name has to begin with "linux", and a suffix such as -16color or 2.6 does no harm. In
    // "screen.linux" the word comes later: there screen is the terminal that sends the keys.
    for (const char* term : {"linux", "linux-16color", "linux2.6"}) EXPECT_TRUE(termIsLinuxConsole(term)) << term;
    for (const char* term : {"", "st-256color", "xterm-256color", "screen.linux", "vt220"}) {
        EXPECT_FALSE(termIsLinuxConsole(term)) << term;
    }
}

TEST(KeyDecoderTest, ReportsOfTheTerminalAreDroppedWhole) {
    // consumed is the length of the whole report, so that none of it is left over to be taken for
    // typed characters.
    struct Case {
        const char* bytes;
        bool complete;  // no more bytes came within the wait
        std::size_t consumed;
    };
    // A mouse report in the X10 form is ESC [ M and exactly three more bytes, 6 in all. Those
    // bytes may have values that are not valid UTF-8, such as \xff, so they must be counted and
    // not decoded.
    const std::vector<Case> cases = {
        {"\x1b[M !\"", false, 6}, {"\x1b[M\xff\xff\xff", false, 6},     // X10 mouse, any coordinate bytes
        {"\x1b[<0;12;5M", false, 10}, {"\x1b[<64;1;1m", false, 10},    // SGR mouse press and release
        {"\x1b[32;12;5M", false, 10},                                  // urxvt mouse
        {"\x1b[200~", false, 6}, {"\x1b[201~", false, 6},               // bracketed paste markers
        {"\x1bP1$r2 q\x1b\\", false, 10}, {"\x1bP0$r\x1b\\", false, 7},  // cursor form replies
        {"\x1b[?62;22c", false, 9}, {"\x1b[>41;330;0c", false, 12},   // device attributes
        {"\x1b[?62;", true, 6}, {"\x1bP1$r2", true, 6},                 // replies cut short by the wait
    };
    // With complete false, the appended z must remain after the report. With complete true nothing
    // follows, and the fragment is dropped to its last byte: ESC [ ?62; gives 6.
    for (const Case& c : cases) {
        // A key typed after a whole report stays.
        const auto decoded = decodeKey(std::string(c.bytes) + (c.complete ? "" : "z"), c.complete);
        ASSERT_TRUE(decoded.has_value()) << c.bytes + 1;
        EXPECT_TRUE(decoded->dropped) << c.bytes + 1;
        EXPECT_EQ(decoded->consumed, c.consumed) << c.bytes + 1;
    }
    // Not yet whole: more is waited for.
    for (const char* part : {"\x1b[<0;12", "\x1bP1$r2 q", "\x1b[?62"}) EXPECT_FALSE(decodeKey(part, false)) << part + 1;
    // ESC [ M without its three bytes is st's Ctrl-Delete, at once: what is
    // typed after it stays. ESC P alone is Alt with P.
    for (const char* typed : {"\x1b[M", "\x1b[Ma", "\x1b[Mab"}) {
        // Up to two bytes after ESC [ M are still too few for a mouse report, so the three bytes
        // are taken as a key and a or ab is left for the next call.
        const auto decoded = decodeKey(typed, false);
        ASSERT_TRUE(decoded.has_value()) << typed + 1;
        EXPECT_EQ(decoded->key.code, KeyCode::other) << typed + 1;
        EXPECT_EQ(decoded->consumed, 3u) << typed + 1;
        EXPECT_FALSE(decoded->dropped) << typed + 1;
    }
    // ESC P also opens the cursor form replies. With nothing behind it when the wait is over, it
    // counts as a key press, so it must not be dropped.
    EXPECT_FALSE(decodeKey("\x1bP", true)->dropped);
    // 200 and 201 are the paste markers; a neighbouring number is an ordinary sequence and is not
    // dropped.
    EXPECT_FALSE(decodeKey("\x1b[202~", false)->dropped);
}

TEST(KeyDecoderTest, TypedBytesInASingleByteSet) {
    // In these sets each byte is a whole character, so a byte such as 0xE4 is decoded at once. In
    // UTF-8 the same byte would begin a sequence of three and have to wait.
    const KeyForms latin1{TerminalCharset::latin1, false};
    const KeyForms latin9{TerminalCharset::latin9, false};
    struct Case {
        std::uint8_t byte;
        std::optional<std::uint8_t> inLatin1;  // its code page 437 byte; nullopt: other
        std::optional<std::uint8_t> inLatin9;
    };
    // 0x80 and 0x9F are control codes in both sets, and 0xFE, the letter thorn, has no place in
    // code page 437; they come out as other.
    const std::vector<Case> cases = {
        {0xE4, 0x84, 0x84}, {0xDF, 0xE1, 0xE1}, {0xDC, 0x9A, 0x9A}, {0xB5, 0xE6, 0xE6}, {0xA0, 0xFF, 0xFF},
        {0xBD, 0xAB, std::nullopt},  // one half; Latin-9 has oe there
        {0xA4, std::nullopt, std::nullopt},  // the currency sign, the euro sign: neither in code page 437
        {0xFE, std::nullopt, std::nullopt}, {0x9F, std::nullopt, std::nullopt}, {0x80, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string bytes(1, static_cast<char>(c.byte));
        for (const auto& [forms, expected] : {std::pair{latin1, c.inLatin1}, std::pair{latin9, c.inLatin9}}) {
            const auto decoded = decodeKey(bytes, false, forms);
            ASSERT_TRUE(decoded.has_value()) << int(c.byte);
            EXPECT_EQ(decoded->consumed, 1u);
            // An empty expectation stands for a key press without a usable character: it still
            // takes its byte, but carries 0.
            const Key key = expected ? Key{KeyCode::character, *expected} : Key{KeyCode::other, 0};
            EXPECT_EQ(decoded->key, key) << int(c.byte);
        }
    }
    // Alt with a Latin-1 letter takes its one byte; UTF-8 where the set is unknown.
    EXPECT_EQ(decodeKey("\x1b\xe4z", false, latin1)->consumed, 2u);
    EXPECT_EQ(decodeKey("\xc3\xa4", false, KeyForms{TerminalCharset::ascii, false})->key, (Key{KeyCode::character, 0x84}));
}

// ESC is both a key and the first byte of the sequences, so the bytes alone cannot tell the two
// apart; the caller has to wait and then say so.
TEST(KeyDecoderTest, EscAloneNeedsTheWaitToBeTold) {
    EXPECT_FALSE(decodeKey("\x1b", false).has_value());
    EXPECT_EQ(decodeKey("\x1b", true)->key, (Key{KeyCode::escape, 0}));
    // A sequence cut short waits for more, then gives a key without a meaning.
    EXPECT_FALSE(decodeKey("\x1b[1;", false).has_value());
    EXPECT_EQ(decodeKey("\x1b[1;", true)->key.code, KeyCode::other);
    // The whole fragment ESC [ 1 ; is taken. If just ESC were used up, the rest would turn up as
    // typed characters.
    EXPECT_EQ(decodeKey("\x1b[1;", true)->consumed, 4u);
    // \xc3 opens a two-byte character, so it waits for its second byte just as a cut sequence
    // does.
    EXPECT_FALSE(decodeKey("\xc3", false).has_value());
    EXPECT_EQ(decodeKey("\xc3", true)->key.code, KeyCode::other);
    // Without bytes there is no key, even when the wait is over.
    EXPECT_FALSE(decodeKey("", true).has_value());
}

TEST(KeyDecoderTest, InvalidUtf8TakesOnlyItsOwnBytes) {
    // \x80 can only continue a character, so it stands alone here and the a remains for the next
    // call. The literals are split because a is a hex digit and would otherwise become part of the
    // escape.
    EXPECT_EQ(decodeKey("\x80" "a", false)->consumed, 1u);
    // \xc3 needs a continuation byte and a is none. Taking both would swallow a key that was
    // really typed.
    EXPECT_EQ(decodeKey("\xc3" "a", false)->consumed, 1u);
    // Three bytes that spell U+0000, which UTF-8 allows in one byte alone.
    EXPECT_EQ(decodeKey("\xe0\x80\x80", false)->key.code, KeyCode::other);  // overlong
    // These bytes spell U+D800, half of a UTF-16 pair and no character by itself.
    EXPECT_EQ(decodeKey("\xed\xa0\x80", false)->key.code, KeyCode::other);  // surrogate
}

TEST(KeyDecoderTest, AnyBytesDecodeToKeysThatUseThemUp) {
    // The fixed seed gives the same byte strings in each run, so a failure can be repeated.
    std::mt19937 random(437);
    // Pieces of real sequences: introducers, digits, separators, final bytes and parts of UTF-8
    // characters. Purely random bytes would seldom form anything close to a sequence.
    const std::string alphabet = std::string("\x1b[O;0123456789~^$ABCDHFPZ\x7f\xc3\xa4\xe2\x82" "a");
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            // About one byte in three is drawn from all 256 values, the others from the alphabet.
            // Lengths run from 0 to 11, and an empty string simply skips the loop below.
            bytes.push_back(random() % 3 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()]);
        }
        std::string_view rest = bytes;
        while (!rest.empty()) {
            // The wait is given as over, since otherwise an unfinished sequence at the end would
            // rightly give nothing.
            const auto decoded = decodeKey(rest, true);
            ASSERT_TRUE(decoded.has_value());
            // A key that took no bytes would keep this loop running for ever.
            ASSERT_GE(decoded->consumed, 1u);
            // Checked before remove_prefix, whose behaviour is undefined for more bytes than the
            // view holds.
            ASSERT_LE(decoded->consumed, rest.size());
            rest.remove_prefix(decoded->consumed);
        }
    }
}

TEST(TerminalCp437Test, CharsetOfTheLocalesCodeset) {
    struct Case {
        const char* codeset;
        TerminalCharset charset;
    };
    // Case and hyphens do not matter in the names. ISO-8859-15 begins with the whole name
    // ISO-8859-1 and must still give latin9, while UTF-16 and a bare UTF must not pass for utf8.
    // Names that are not known, and the empty one, fall back to ascii.
    for (const Case& c : {Case{"UTF-8", TerminalCharset::utf8}, Case{"utf8", TerminalCharset::utf8},
                          Case{"ISO-8859-1", TerminalCharset::latin1}, Case{"iso88591", TerminalCharset::latin1},
                          Case{"ISO8859-1", TerminalCharset::latin1}, Case{"ISO-8859-15", TerminalCharset::latin9},
                          Case{"iso885915", TerminalCharset::latin9}, Case{"ANSI_X3.4-1968", TerminalCharset::ascii},
                          Case{"KOI8-R", TerminalCharset::ascii}, Case{"ISO-8859-2", TerminalCharset::ascii},
                          Case{"UTF-16", TerminalCharset::ascii}, Case{"UTF", TerminalCharset::ascii},
                          Case{"", TerminalCharset::ascii}}) {
        EXPECT_EQ(charsetFromCodeset(c.codeset), c.charset) << c.codeset;
    }
}

TEST(TerminalCp437Test, GlyphsInEachCharset) {
    struct Case {
        std::uint8_t byte;
        const char* latin1;
        const char* latin9;
        const char* ascii;
    };
    // Where a set has the character, its own byte is sent; elsewhere a similar ASCII character
    // stands in. 0x84, a-umlaut, is \xe4 in both Latin sets and a plain a in ASCII. 0xAB, one
    // half, is \xbd in Latin-1 but a slash in Latin-9, which has another letter at that place.
    // Double and single box lines become +, = and |.
    const std::vector<Case> cases = {
        {'a', "a", "a", "a"},         {0x84, "\xe4", "\xe4", "a"},   {0xE1, "\xdf", "\xdf", "s"},
        {0x9A, "\xdc", "\xdc", "U"},  {0x15, "\xa7", "\xa7", "S"},   {0xAB, "\xbd", "/", "/"},
        {0xAC, "\xbc", "/", "/"},     {0xFF, "\xa0", "\xa0", " "},   {0x00, " ", " ", " "},
        {0x01, "o", "o", "o"},        {0x7F, "^", "^", "^"},        {0xC9, "+", "+", "+"},
        {0xCD, "=", "=", "="},        {0xB3, "|", "|", "|"},        {0xDB, "#", "#", "#"},
        {0x9F, "f", "f", "f"},        {0xE3, "p", "p", "p"},        {0x1B, "<", "<", "<"},
    };
    for (const Case& c : cases) {
        for (const auto& [charset, expected] : {std::pair{TerminalCharset::latin1, c.latin1},
                                                std::pair{TerminalCharset::latin9, c.latin9},
                                                std::pair{TerminalCharset::ascii, c.ascii}}) {
            // A new string for each set, because appendGlyph adds to what is already there.
            std::string out;
            appendGlyph(out, c.byte, charset);
            EXPECT_EQ(out, expected) << int(c.byte) << " in set " << int(charset);
        }
    }
}

TEST(TerminalCp437Test, NoByteOfAnyGlyphIsAControl) {
    for (const TerminalCharset charset : {TerminalCharset::latin1, TerminalCharset::latin9, TerminalCharset::ascii}) {
        for (int byte = 0; byte < 256; ++byte) {
            std::string out;
            appendGlyph(out, static_cast<std::uint8_t>(byte), charset);
            // An ASSERT, since out[0] is read next. A glyph of two bytes would also shift the rest
            // of its row by a cell.
            ASSERT_EQ(out.size(), 1u) << byte;  // one cell, one byte
            const auto sent = static_cast<std::uint8_t>(out[0]);
            // In the Latin sets 0x80 to 0x9F are control codes that a terminal may act on, so the
            // range goes on at 0xA0. ASCII ends before 0x7F.
            EXPECT_TRUE((sent >= 0x20 && sent < 0x7F) || (charset != TerminalCharset::ascii && sent >= 0xA0))
                << byte << " in set " << int(charset) << " sends " << int(sent);
            // A single byte sent back as typed is the byte again.
            if (sent >= 0xA0) {
                EXPECT_EQ(cp437FromUnicode(*unicodeFromSingleByte(sent, charset)), byte) << byte;
            }
        }
    }
    std::string utf8;
    for (int byte = 0; byte < 256; ++byte) appendGlyph(utf8, static_cast<std::uint8_t>(byte), TerminalCharset::utf8);
    // The cast matters where char is signed: the bytes of a multi-byte character would be negative
    // there and fail the comparison with 0x20.
    for (char c : utf8) EXPECT_TRUE(static_cast<std::uint8_t>(c) >= 0x20 && c != 0x7F);
}

TEST(TerminalCp437Test, EveryByteHasAGlyphThatMapsBack) {
    // Starts at 1 because byte 0 is drawn as a blank, as the glyph cases above show, and the blank
    // already belongs to 0x20.
    for (int byte = 1; byte < 256; ++byte) {
        const char32_t glyph = cp437Glyph(static_cast<std::uint8_t>(byte));
        // Code page 437 also has pictures for 0x01 to 0x1F and for 0x7F, so these bytes too must
        // give a printable character and not the control code of the same value.
        EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F) << byte;
        EXPECT_EQ(cp437FromUnicode(glyph), byte) << byte;
    }
    std::string utf8;
    appendGlyph(utf8, 0x84, TerminalCharset::utf8);
    appendGlyph(utf8, 0x01, TerminalCharset::utf8);
    appendGlyph(utf8, 0xDB, TerminalCharset::utf8);
    // Two bytes for a-umlaut, U+00E4, then three each for the smiling face, U+263A, and the full
    // block, U+2588.
    EXPECT_EQ(utf8, "\xc3\xa4\xe2\x98\xba\xe2\x96\x88");
}

}  // namespace
}  // namespace tolmar::host
