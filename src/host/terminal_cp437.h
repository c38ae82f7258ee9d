#pragma once

// Code page 437 glyphs and their Unicode characters, both ways, and the
// glyphs in the character set a terminal works in.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolmar::host {

// The Unicode character showing the glyph of a code page 437 byte. Every
// byte has one, the bytes below 32 and 127 included; 0 shows as a blank.
char32_t cp437Glyph(std::uint8_t byte) noexcept;

// The code page 437 byte whose glyph is the character; nullopt where code
// page 437 has none. ASCII maps to itself.
std::optional<std::uint8_t> cp437FromUnicode(char32_t character);

// A host name in UTF-8 as code page 437 bytes, for the screen: '?' for a
// character code page 437 lacks and for each byte of a broken sequence.
std::string cp437FromUtf8(std::string_view utf8);

// The character set a terminal shows and sends: every glyph in UTF-8; the
// single bytes of ISO-8859-1 or -15 where the set has the glyph; otherwise
// (and in any other set) a plain ASCII stand-in.
enum class TerminalCharset : std::uint8_t { utf8, latin1, latin9, ascii };

// The set of a locale's codeset name ("UTF-8", "ISO-8859-1", "iso885915",
// "ANSI_X3.4-1968" ...); any set not named here is ascii.
TerminalCharset charsetFromCodeset(std::string_view codeset) noexcept;

// Appends the glyph of the byte in the set. Never appends a control byte
// (0x00-0x1F, 0x7F), nor 0x80-0x9F outside UTF-8.
void appendGlyph(std::string& out, std::uint8_t byte, TerminalCharset charset);

// The same glyph into a buffer of the caller's, for where nothing may be
// allocated; returns how many bytes it took.
using GlyphBytes = std::array<char, 3>;
std::size_t encodeGlyph(std::uint8_t byte, TerminalCharset charset, GlyphBytes& out) noexcept;

// The ASCII character that stands in for the glyph of the byte.
char asciiStandIn(std::uint8_t byte) noexcept;

// The character of a byte 0x80-0xFF as a terminal in a single-byte set
// sends it; nullopt for the C1 bytes 0x80-0x9F and in ascii.
std::optional<char32_t> unicodeFromSingleByte(std::uint8_t byte, TerminalCharset charset);

}  // namespace tolmar::host
