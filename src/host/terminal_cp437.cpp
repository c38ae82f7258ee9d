#include "host/terminal_cp437.h"

#include <array>

namespace tolmar::host {
namespace {

// The glyphs of bytes 0-31 and 127-255; 32-126 are ASCII.
constexpr std::array<char32_t, 32> lowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr std::array<char32_t, 128> highGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Stand-ins for the glyphs of bytes 0-31 and 128-255: the letter without
// its accent, a line or corner of ASCII, or a sign that looks alike.
constexpr std::string_view lowStandIns = " oo*****#o#*****><|!PS-|^v><L-^v";
// Each row covers sixteen bytes, the first 0x80-0x8F: the cent sign, 0x9B, is the twelfth of the
// second row, c.
constexpr std::string_view highStandIns =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--//!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "asGpSsutFOOd8fen"
    "=+><||/~o..vn2# ";
// Both strings are indexed without a bounds check, so a character lost or added in an edit must
// stop the build.
static_assert(lowStandIns.size() == 32 && highStandIns.size() == 128);

// Latin-9 replaced these Latin-1 characters (with the euro sign and
// others that code page 437 lacks).
constexpr bool replacedInLatin9(char32_t c) {
    // Of these, only 0xBC and 0xBD occur among the glyphs and so affect output; the other six
    // matter to unicodeFromSingleByte.
    return c == 0xA4 || c == 0xA6 || c == 0xA8 || c == 0xB4 || c == 0xB8 || c == 0xBC || c == 0xBD || c == 0xBE;
}

// Every glyph lies below U+10000: three bytes at most.
std::size_t encodeUtf8(char32_t c, GlyphBytes& out) noexcept {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    // U+2592 gives E2 96 92: the top four bits, then two groups of six.
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
}

// The letter's upper-case form, where it is a-z.
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether the codeset names the set, in any case and with or without its
// dashes and underscores.
bool namesSet(std::string_view codeset, std::string_view name) {
    // Only codeset is folded, so name must be given in upper case without separators: "iso8859-1"
    // matches "ISO88591".
    std::size_t at = 0;
    for (const char c : codeset) {
        if (c == '-' || c == '_') continue;
        if (at == name.size() || upper(c) != name[at]) return false;
        ++at;
    }
    // A codeset that stops early is no match: "ISO-8859-1" must not pass for "ISO885915".
    return at == name.size();
}

}  // namespace

char32_t cp437Glyph(std::uint8_t byte) noexcept {
    if (byte < 32) return lowGlyphs[byte];
    // 127 is in neither table and must be caught here, or the next test would return it as a
    // control character.
    if (byte == 127) return 0x2302;
    if (byte < 128) return byte;
    return highGlyphs[byte - 128];
}

std::optional<std::uint8_t> cp437FromUnicode(char32_t character) {
    if (character >= 0x20 && character < 0x7F) return static_cast<std::uint8_t>(character);
    if (character == 0x03B2) return 0xE1;  // beta is drawn like sharp s
    // Byte 0 is left out because its blank is already answered as 0x20. No glyph is a control
    // character, so those, U+007F included, find nothing and end as '?' in cp437FromUtf8.
    for (int byte = 1; byte < 256; ++byte) {
        if (byte >= 0x20 && byte < 0x7F) continue;
        if (cp437Glyph(static_cast<std::uint8_t>(byte)) == character) return static_cast<std::uint8_t>(byte);
    }
    return std::nullopt;
}

std::string cp437FromUtf8(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        // Length 0 marks a byte that cannot lead: a stray continuation byte, C0 or C1 (overlong
        // ASCII), or F5 and up (past U+10FFFF).
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
        char32_t character = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool whole = length != 0 && i + length <= utf8.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(utf8[i + k]);
            whole = (next & 0xC0) == 0x80;
            character = character << 6 | (next & 0x3F);
        }
        if (!whole) {
            out += '?';
            ++i;
            continue;
        }
        out += static_cast<char>(cp437FromUnicode(character).value_or('?'));
        i += length;
    }
    return out;
}

TerminalCharset charsetFromCodeset(std::string_view codeset) noexcept {
    if (namesSet(codeset, "UTF8")) return TerminalCharset::utf8;
    if (namesSet(codeset, "ISO88591") || namesSet(codeset, "LATIN1")) return TerminalCharset::latin1;
    if (namesSet(codeset, "ISO885915") || namesSet(codeset, "LATIN9")) return TerminalCharset::latin9;
    return TerminalCharset::ascii;
}

char asciiStandIn(std::uint8_t byte) noexcept {
    if (byte < 32) return lowStandIns[byte];
    if (byte == 127) return '^';  // the house
    if (byte < 128) return static_cast<char>(byte);
    return highStandIns[byte - 128];
}

std::size_t encodeGlyph(std::uint8_t byte, TerminalCharset charset, GlyphBytes& out) noexcept {
    const char32_t glyph = cp437Glyph(byte);
    // The glyph is tested, not the byte, so byte 0 goes out as a space and never as NUL.
    if (glyph >= 0x20 && glyph < 0x7F) {
        out[0] = static_cast<char>(glyph);
        return 1;
    }
    switch (charset) {
        case TerminalCharset::utf8: return encodeUtf8(glyph, out);
        case TerminalCharset::latin1:
        case TerminalCharset::latin9:
            if (glyph >= 0xA0 && glyph <= 0xFF && !(charset == TerminalCharset::latin9 && replacedInLatin9(glyph))) {
                out[0] = static_cast<char>(glyph);
                return 1;
            }
            break;
        case TerminalCharset::ascii: break;
    }
    out[0] = asciiStandIn(byte);
    return 1;
}

void appendGlyph(std::string& out, std::uint8_t byte, TerminalCharset charset) {
    GlyphBytes bytes;
    // Whichever argument is evaluated first, the buffer is filled before append copies from it.
    out.append(bytes.data(), encodeGlyph(byte, charset, bytes));
}

std::optional<char32_t> unicodeFromSingleByte(std::uint8_t byte, TerminalCharset charset) {
    if (byte < 0xA0 || (charset != TerminalCharset::latin1 && charset != TerminalCharset::latin9)) return std::nullopt;
    if (charset == TerminalCharset::latin9 && replacedInLatin9(byte)) {
        switch (byte) {
            case 0xA4: return 0x20AC;
            case 0xA6: return 0x0160;
            case 0xA8: return 0x0161;
            case 0xB4: return 0x017D;
            case 0xB8: return 0x017E;
            case 0xBC: return 0x0152;
            case 0xBD: return 0x0153;
            // Only 0xBE is left to reach this.
            default: return 0x0178;
        }
    }
    return byte;
}

}  // namespace tolmar::host
