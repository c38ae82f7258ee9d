/*
 * Matches DOS path components, spelled in code page 437, with the names a host directory holds,
 * and splits full paths into such components. componentsBelowRoot gives the components in order,
 * keeping the host's own spelling for the leading ones that run through the working directory.
 * pickEntry then chooses one directory entry for a component, using namesComponent to accept an
 * entry written either in raw code page 437 bytes or in UTF-8. Both comparisons fold case through
 * one table, and nothing here touches the disk or keeps state between calls.
 */
#include "host/posix/dos_path_posix.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "host/terminal_cp437.h"

namespace tolmar::host {
namespace {

// The letters code page 437 has in both cases: small, capital.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 10> letterCases = {{
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x87, 0x80},  // ç Ç
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
    {0xE5, 0xE4},  // σ Σ
    {0xED, 0xE8},  // φ Φ
}};

std::uint8_t upperCaseCp437(std::uint8_t byte) {
    if (byte >= 'a' && byte <= 'z') return static_cast<std::uint8_t>(byte - 'a' + 'A');
    // A byte the table lacks as a small letter, capitals included, comes back unchanged, so
    // folding twice gives the same result as once.
    for (const auto& [small, capital] : letterCases) {
        if (byte == small) return capital;
    }
    return byte;
}

// The next UTF-8 character of text from i on, i moved past it; nullopt (i
// unchanged) where the bytes there are no well-formed character.
std::optional<char32_t> nextCharacter(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    const int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
    // The shift leaves just the lead byte's payload bits. For é (C3 A9) the length is 2 and the
    // mask 0x1F: 0xC3 gives 3, and (3 << 6) | 0x29 is 0xE9.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    // Indexed by length: the smallest value that needs that many bytes. C0 AF decodes to 0x2F,
    // below 0x80, and is refused, so a character has one accepted spelling.
    constexpr std::array<char32_t, 5> least = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[static_cast<std::size_t>(length)] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    i += static_cast<std::size_t>(length);
    return c;
}

// Both spelled in code page 437, ignoring case.
bool sameCp437(std::string_view entry, std::string_view component) {
    if (entry.size() != component.size()) return false;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (upperCaseCp437(static_cast<std::uint8_t>(entry[i])) != upperCaseCp437(static_cast<std::uint8_t>(component[i]))) return false;
    }
    return true;
}

// The entry in UTF-8, the component in code page 437, ignoring case.
bool sameUtf8(std::string_view entry, std::string_view component) {
    std::size_t i = 0;
    for (const char c : component) {
        if (i == entry.size()) return false;
        const std::uint8_t wanted = upperCaseCp437(static_cast<std::uint8_t>(c));
        const auto character = nextCharacter(entry, i);
        if (!character) return false;
        if (wanted < 0x80) {
            if (*character >= 0x80 || upperCaseCp437(static_cast<std::uint8_t>(*character)) != wanted) return false;
        } else if (*character != cp437Glyph(wanted)) {
            bool small = false;
            // wanted is already a capital, so a small letter in the entry is found through its
            // pair: component byte 0x81 (ü) folds to 0x9A, and an entry with ü matches by the
            // glyph of 0x81.
            for (const auto& [smallLetter, capital] : letterCases) small = small || (capital == wanted && *character == cp437Glyph(smallLetter));
            if (!small) return false;
        }
    }
    // Characters left over in the entry mean a longer name, not a match.
    return i == entry.size();
}

}  // namespace

std::string upperCaseAscii(std::string_view name) {
    std::string result(name);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

std::string hostSpelling(std::string_view component) {
    std::string spelling;
    for (const char c : component) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            spelling += c;
        } else {
            appendGlyph(spelling, byte, TerminalCharset::utf8);
        }
    }
    return spelling;
}

bool namesComponent(std::string_view entry, std::string_view component) {
    return sameCp437(entry, component) || sameUtf8(entry, component);
}

// Several entries can differ only in case or encoding. The exact UTF-8 spelling wins at once, then
// the component's own bytes, then the lowest match in byte order, so the choice does not depend on
// the listing's order: for "foo", "FOO" is taken before "Foo".
std::optional<std::string> pickEntry(std::string_view component, const std::vector<std::string>& entries) {
    const std::string spelled = hostSpelling(component);
    const std::string* exact = nullptr;
    const std::string* best = nullptr;
    for (const std::string& entry : entries) {
        if (entry == spelled) return entry;
        if (entry == component) exact = &entry;
        if (!namesComponent(entry, component)) continue;
        if (best == nullptr || entry < *best) best = &entry;
    }
    if (exact != nullptr) return *exact;
    if (best == nullptr) return std::nullopt;
    return *best;
}

std::vector<std::string> hostComponents(std::string_view hostPath) {
    std::vector<std::string> components;
    while (!hostPath.empty()) {
        const std::size_t slash = hostPath.find('/');
        const std::string_view component = hostPath.substr(0, slash);
        if (!component.empty()) components.emplace_back(component);
        if (slash == std::string_view::npos) break;
        hostPath.remove_prefix(slash + 1);
    }
    return components;
}

bool isNetworkPath(std::string_view fullPath) {
    return fullPath.size() >= 2 && (fullPath[0] == '\\' || fullPath[0] == '/') && fullPath[1] == fullPath[0];
}

std::vector<std::string> componentsBelowRoot(std::string_view fullPath, std::string_view workingDirectory) {
    const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    std::vector<std::string> components;
    std::string_view rest = fullPath.substr(std::min<std::size_t>(fullPath.size(), 2));  // the drive

    // The working directory's names are the host's, and a host name may
    // hold a backslash ("a\b" on Linux): each is matched as a whole where
    // the path runs through it, and only the rest is split at separators.
    for (std::string& hostName : hostComponents(workingDirectory)) {
        while (rest.size() >= 2 && isSeparator(rest[0]) && isSeparator(rest[1])) rest.remove_prefix(1);
        // Only ASCII letters are folded here and the path's side is compared as it stands, so the
        // path must already have its ASCII letters in capitals to match. With /home/me,
        // C:\HOME\ME\A.TXT gives home, me, A.TXT.
        const std::string dosName = upperCaseAscii(hostName);
        const std::size_t end = 1 + dosName.size();
        const bool follows = rest.size() >= end && isSeparator(rest.front()) &&
                             rest.substr(1, dosName.size()) == dosName &&
                             (end == rest.size() || isSeparator(rest[end]));
        // The first name that differs ends the matching, as the path has left the working
        // directory there.
        if (!follows) break;
        components.push_back(std::move(hostName));
        rest.remove_prefix(end);
    }

    std::string current;
    bool any = false;
    for (char c : rest) {
        if (isSeparator(c)) {
            if (!current.empty()) components.push_back(std::move(current));
            current.clear();
            any = true;
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        components.push_back(std::move(current));
    } else if (any && !components.empty()) {
        components.emplace_back();
    }
    return components;
}

}  // namespace tolmar::host
