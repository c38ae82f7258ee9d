#pragma once

// Code page 437 glyphs and their Unicode characters, both ways.

#include <cstdint>
#include <optional>
#include <string>

namespace tolmar::host {

// The Unicode character showing the glyph of a code page 437 byte. Every
// byte has one, the bytes below 32 and 127 included; 0 shows as a blank.
char32_t cp437Glyph(std::uint8_t byte);

// Appends the glyph of the byte as UTF-8.
void appendGlyphUtf8(std::string& out, std::uint8_t byte);

// The code page 437 byte whose glyph is the character; nullopt where code
// page 437 has none. ASCII maps to itself.
std::optional<std::uint8_t> cp437FromUnicode(char32_t character);

}  // namespace tolmar::host
