// Reports without the console: where it could not be set up, straight to
// standard output from a buffer on the stack; for a run without it, lines
// on standard error.

#include <array>
#include <string>
#include <unistd.h>

#include "host/posix/descriptor_io.h"
#include "host/posix/locale_charset.h"
#include "host/terminal_cp437.h"
#include "host/terminal_host.h"

namespace tolmar::host {

void writeWithoutConsole(std::string_view cp437) noexcept {
    if (::isatty(STDOUT_FILENO) != 1) {
        writeAll(STDOUT_FILENO, cp437.data(), cp437.size());
        return;
    }
    // A terminal shows the glyphs in the locale's character set, as the
    // console would have; CR and LF stay line ends.
    const TerminalCharset charset = localeCharset();
    std::array<char, 64> out{};
    std::size_t length = 0;
    for (const char c : cp437) {
        GlyphBytes glyph{c};
        const bool lineEnd = c == '\r' || c == '\n';
        const std::size_t size = lineEnd ? 1 : encodeGlyph(static_cast<std::uint8_t>(c), charset, glyph);
        if (length + size > out.size()) {
            writeAll(STDOUT_FILENO, out.data(), length);
            length = 0;
        }
        for (std::size_t i = 0; i < size; ++i) out[length++] = glyph[i];
    }
    writeAll(STDOUT_FILENO, out.data(), length);
}

bool consoleOfItsOwn() { return false; }

void writeDiagnostic(std::string_view hostText, std::string_view cp437) {
    const TerminalCharset charset = localeCharset();
    std::string line(hostText);
    for (const char c : cp437) appendGlyph(line, static_cast<std::uint8_t>(c), charset);
    line += '\n';
    writeAll(STDERR_FILENO, line.data(), line.size());
}

}  // namespace tolmar::host
