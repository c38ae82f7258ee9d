// A report where the console could not be set up: straight to standard
// output, from a buffer on the stack.

#include <array>
#include <unistd.h>

#include "host/posix/descriptor_io.h"
#include "host/terminal_cp437.h"
#include "host/terminal_host.h"

namespace tolmar::host {

void writeWithoutConsole(std::string_view cp437) noexcept {
    if (::isatty(STDOUT_FILENO) != 1) {
        writeAll(STDOUT_FILENO, cp437.data(), cp437.size());
        return;
    }
    // A terminal reads UTF-8; CR and LF stay line ends.
    std::array<char, 64> out{};
    std::size_t length = 0;
    for (const char c : cp437) {
        if (length + 3 > out.size()) {
            writeAll(STDOUT_FILENO, out.data(), length);
            length = 0;
        }
        const auto byte = static_cast<std::uint8_t>(c);
        const char32_t glyph = byte == '\r' || byte == '\n' ? byte : cp437Glyph(byte);
        if (glyph < 0x80) {
            out[length++] = static_cast<char>(glyph);
        } else if (glyph < 0x800) {
            out[length++] = static_cast<char>(0xC0 | (glyph >> 6));
            out[length++] = static_cast<char>(0x80 | (glyph & 0x3F));
        } else {
            out[length++] = static_cast<char>(0xE0 | (glyph >> 12));
            out[length++] = static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
            out[length++] = static_cast<char>(0x80 | (glyph & 0x3F));
        }
    }
    writeAll(STDOUT_FILENO, out.data(), length);
}

}  // namespace tolmar::host
