// Reports without the console: where it could not be set up, straight to
// standard output from a buffer on the stack; for a run without it, lines
// on standard error.

#include <windows.h>

#include <array>
#include <string>

#include "host/windows/windows_paths.h"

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

void writeDiagnostic(std::string_view hostText, std::string_view cp437) {
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error == INVALID_HANDLE_VALUE || error == nullptr) return;
    const std::wstring host = wideFromUtf8(hostText);
    DWORD mode = 0;
    DWORD written = 0;
    if (::GetConsoleMode(error, &mode)) {
        std::wstring line = host;
        for (const char c : cp437) line += static_cast<wchar_t>(cp437Glyph(static_cast<std::uint8_t>(c)));
        line += L"\r\n";
        ::WriteConsoleW(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    // Redirected: code page 437 throughout, as the German OEM code pages
    // have the umlauts at the same places; a character of the name that code
    // page 437 lacks as '?'.
    std::string line;
    for (const wchar_t c : host) line += static_cast<char>(cp437FromUnicode(c).value_or('?'));
    line.append(cp437);
    line += "\r\n";
    ::WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace tolmar::host
