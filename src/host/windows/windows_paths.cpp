/*
 * Converts names between code page 437, UTF-16 and UTF-8, and gives a DOS path back the host's own
 * folder names. currentFolderOf splits a host path into two parallel lists; hostPathOf later walks
 * a DOS path against them, so a folder whose DOS form holds '?' can still be opened. No state is
 * kept here: the caller holds the CurrentFolder between the two calls.
 */
#include "host/windows/windows_paths.h"

#include <windows.h>

#include "host/terminal_cp437.h"

namespace tolmar::host {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }
bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Folds a-z only: bytes from 0x80 up, such as accented letters, must match exactly.
bool sameDosName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    }
    return true;
}

}  // namespace

std::wstring wideFromCp437(std::string_view bytes) {
    std::wstring wide;
    wide.reserve(bytes.size());
    for (char c : bytes) wide += static_cast<wchar_t>(cp437Glyph(static_cast<std::uint8_t>(c)));
    return wide;
}

std::string cp437FromWide(std::wstring_view wide) {
    std::string bytes;
    bytes.reserve(wide.size());
    for (wchar_t c : wide) bytes += static_cast<char>(cp437FromUnicode(static_cast<char32_t>(c)).value_or('?'));
    return bytes;
}

std::string utf8FromWide(std::wstring_view wide) {
    if (wide.empty()) return {};
    // The first call only measures. With the length given, no terminator is counted or written; a
    // length of 0 would make the call fail, hence the early return.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                          nullptr);
    return utf8;
}

std::wstring wideFromUtf8(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

CurrentFolder currentFolderOf(std::wstring_view hostPath) {
    CurrentFolder folder;
    std::wstring current;
    // Index 2 skips the "X:", and the loop runs one past the end so that the last component is
    // stored too: "C:\A\B" gives A and B, "C:\" none.
    for (std::size_t i = 2; i <= hostPath.size(); ++i) {
        if (i == hostPath.size() || isSeparator(hostPath[i])) {
            if (!current.empty()) {
                folder.dosComponents.push_back(cp437FromWide(current));
                folder.hostComponents.push_back(current);
            }
            current.clear();
        } else {
            current += hostPath[i];
        }
    }
    return folder;
}

std::wstring hostPathOf(std::string_view dosPath, const CurrentFolder& folder) {
    // "X:" and the separator of the root stay as they are; the components
    // of the current folder follow the root.
    std::size_t start = 0;
    // start becomes 3 for "X:\", 2 for "X:" and 0 without a drive; only the first can match the
    // current folder.
    if (dosPath.size() >= 2 && dosPath[1] == ':') {
        start = dosPath.size() >= 3 && isSeparator(dosPath[2]) ? 3 : 2;
    }
    const bool rooted = start == 3;
    std::wstring path = wideFromCp437(dosPath.substr(0, rooted ? 2 : start));
    if (rooted) path += L'\\';
    std::size_t matched = 0;
    bool following = true;
    while (start < dosPath.size()) {
        std::size_t end = start;
        while (end < dosPath.size() && !isSeparator(dosPath[end])) ++end;
        const std::string_view component = dosPath.substr(start, end - start);
        // After the first component that differs, following stays false: with the current folder
        // C:\A\B, the path C:\A\X\B takes only A from the host's names.
        following = following && rooted && matched < folder.dosComponents.size() &&
                    sameDosName(component, folder.dosComponents[matched]);
        path += following ? folder.hostComponents[matched++] : wideFromCp437(component);
        if (end < dosPath.size()) path += L'\\';
        start = end + 1;
    }
    return path;
}

}  // namespace tolmar::host
