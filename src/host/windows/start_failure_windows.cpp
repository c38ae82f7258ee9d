// A report where the console could not be set up: straight to standard
// output, from a buffer on the stack.

#include <windows.h>

#include <array>

#include "host/terminal_cp437.h"
#include "host/terminal_host.h"

namespace tolmar::host {

void writeWithoutConsole(std::string_view cp437) noexcept {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == INVALID_HANDLE_VALUE || output == nullptr) return;
    DWORD mode = 0;
    DWORD written = 0;
    if (!::GetConsoleMode(output, &mode)) {
        ::WriteFile(output, cp437.data(), static_cast<DWORD>(cp437.size()), &written, nullptr);
        return;
    }
    // A console takes the glyphs as UTF-16; CR and LF stay line ends.
    std::array<wchar_t, 64> out{};
    std::size_t length = 0;
    for (const char c : cp437) {
        if (length == out.size()) {
            ::WriteConsoleW(output, out.data(), static_cast<DWORD>(length), &written, nullptr);
            length = 0;
        }
        const auto byte = static_cast<std::uint8_t>(c);
        out[length++] = static_cast<wchar_t>(byte == '\r' || byte == '\n' ? byte : cp437Glyph(byte));
    }
    ::WriteConsoleW(output, out.data(), static_cast<DWORD>(length), &written, nullptr);
}

}  // namespace tolmar::host
