#include "host/key_decoder.h"

#include <cstdint>
#include <vector>

namespace tolmar::host {
namespace {

constexpr std::size_t longestSequence = 32;
constexpr int ctrlModifier = 5;
constexpr std::size_t longestReport = 64;

std::uint8_t at(std::string_view bytes, std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); }

DecodedKey make(KeyCode code, std::size_t consumed, std::uint8_t byte = 0) {
    return DecodedKey{Key{code, byte}, consumed};
}

DecodedKey dropped(std::size_t consumed) { return DecodedKey{Key{}, consumed, true}; }

// A terminal's reports carry a private marker first; no key sends one.
bool privateMarker(std::uint8_t c) { return c >= '<' && c <= '?'; }

constexpr std::size_t x10MouseLength = 6;  // ESC [ M and button, column, row

// Parameters of a sequence: numbers split by ';', empty ones as 0.
std::vector<int> parameters(std::string_view text) {
    std::vector<int> result{0};
    for (char c : text) {
        if (c == ';') {
            result.push_back(0);
        } else if (c >= '0' && c <= '9') {
            if (result.back() < 100000) result.back() = result.back() * 10 + (c - '0');
        } else {
            return {};  // private markers and the like: not a key we know
        }
    }
    return result;
}

// Modifier parameter: 1 (or absent) is none, 5 is Ctrl.
int modifierOf(const std::vector<int>& params) { return params.size() > 1 ? params[1] : 1; }

KeyCode arrowOrHome(std::uint8_t final, int modifier) {
    if (modifier == 1 || modifier == 0) {
        switch (final) {
            case 'A': return KeyCode::up;
            case 'B': return KeyCode::down;
            case 'C': return KeyCode::right;
            case 'D': return KeyCode::left;
            case 'H': return KeyCode::home;
            case 'F': return KeyCode::end;
            default: return KeyCode::other;
        }
    }
    if (modifier == ctrlModifier) {
        switch (final) {
            case 'C': return KeyCode::ctrlRight;
            case 'D': return KeyCode::ctrlLeft;
            case 'H': return KeyCode::ctrlHome;
            case 'F': return KeyCode::ctrlEnd;
            default: return KeyCode::other;
        }
    }
    return KeyCode::other;
}

DecodedKey functionKey(int number, int modifier, std::size_t consumed) {
    if (modifier != 1 && modifier != 0) return make(KeyCode::other, consumed);
    return make(KeyCode::function, consumed, static_cast<std::uint8_t>(number));
}

// A key as terminals with modified-key reporting send it: the character's
// code and a modifier. Unmodified, it is the key itself; with Ctrl, Enter is
// Ctrl-Enter (the same as Ctrl-J) and a letter or sign its control byte;
// anything else is a key the table has no meaning for.
DecodedKey reportedKey(int code, int modifier, std::size_t consumed) {
    if (modifier == 1 || modifier == 0) {
        if (code == 27) return make(KeyCode::escape, consumed);
        if (code == 127) return make(KeyCode::backspace, consumed);
        if (code >= 0 && code < 0x20) return make(KeyCode::control, consumed, static_cast<std::uint8_t>(code));
        if (code >= 0x20 && code < 0x7F) return make(KeyCode::character, consumed, static_cast<std::uint8_t>(code));
        if (code >= 0x80 && code <= 0x10FFFF) {
            if (const auto byte = cp437FromUnicode(static_cast<char32_t>(code))) {
                return make(KeyCode::character, consumed, *byte);
            }
        }
        return make(KeyCode::other, consumed);
    }
    if (modifier == ctrlModifier) {
        if (code == 13) return make(KeyCode::control, consumed, 10);
        if (code >= 0x40 && code < 0x7F && code != 0x40 && code != 0x60) {
            return make(KeyCode::control, consumed, static_cast<std::uint8_t>(code & 0x1F));
        }
    }
    return make(KeyCode::other, consumed);
}

// ESC [ n ~ and rxvt's ESC [ n ^ (with Ctrl).
DecodedKey tildeKey(const std::vector<int>& params, bool ctrl, std::size_t consumed) {
    const int n = params[0];
    const int modifier = ctrl ? ctrlModifier : modifierOf(params);
    if (n == 27 && !ctrl && params.size() == 3) return reportedKey(params[2], params[1], consumed);
    if (n >= 11 && n <= 15) return functionKey(n - 10, modifier, consumed);
    if (n >= 17 && n <= 21) return functionKey(n - 11, modifier, consumed);
    if (n == 23 || n == 24) return functionKey(n - 12, modifier, consumed);
    if (modifier == 1 || modifier == 0) {
        switch (n) {
            case 1: case 7: return make(KeyCode::home, consumed);
            case 4: case 8: return make(KeyCode::end, consumed);
            case 2: return make(KeyCode::insert, consumed);
            case 3: return make(KeyCode::del, consumed);
            case 5: return make(KeyCode::pageUp, consumed);
            case 6: return make(KeyCode::pageDown, consumed);
            default: return make(KeyCode::other, consumed);
        }
    }
    if (modifier == ctrlModifier) {
        switch (n) {
            case 1: case 7: return make(KeyCode::ctrlHome, consumed);
            case 4: case 8: return make(KeyCode::ctrlEnd, consumed);
            case 6: return make(KeyCode::ctrlPageDown, consumed);
            default: return make(KeyCode::other, consumed);
        }
    }
    return make(KeyCode::other, consumed);
}

std::optional<DecodedKey> decodeCsi(std::string_view bytes, bool complete, const KeyForms& forms) {
    // bytes starts with ESC [
    if (bytes.size() < 3) {
        if (!complete) return std::nullopt;
        return make(KeyCode::other, bytes.size());
    }
    if (at(bytes, 2) == 'M') {
        // A mouse report comes in one piece, and none was asked for: what
        // does not come with it is typed after st's Ctrl-Delete, and is no
        // part of it.
        if (bytes.size() >= x10MouseLength) return dropped(x10MouseLength);
        return make(KeyCode::other, 3);
    }
    if (at(bytes, 2) == '[') {  // Linux console F1-F5: ESC [ [ A-E
        if (bytes.size() < 4) {
            if (!complete) return std::nullopt;
            return make(KeyCode::other, bytes.size());
        }
        const std::uint8_t c = at(bytes, 3);
        if (c >= 'A' && c <= 'E') return make(KeyCode::function, 4, static_cast<std::uint8_t>(c - 'A' + 1));
        return make(KeyCode::other, 4);
    }
    std::size_t i = 2;
    while (i < bytes.size() && at(bytes, i) >= 0x30 && at(bytes, i) <= 0x3F) ++i;
    const std::string_view paramText = bytes.substr(2, i - 2);
    const bool report = !paramText.empty() && privateMarker(at(bytes, 2));
    // rxvt's Shift forms end in '$' right after the number.
    if (i < bytes.size() && at(bytes, i) == '$' && i > 2 && !report) return make(KeyCode::other, i + 1);
    while (i < bytes.size() && at(bytes, i) >= 0x20 && at(bytes, i) <= 0x2F) ++i;
    if (i >= bytes.size()) {
        if (!complete && i < longestSequence) return std::nullopt;
        const std::size_t taken = bytes.size() < longestSequence ? bytes.size() : longestSequence;
        return report ? dropped(taken) : make(KeyCode::other, taken);
    }
    const std::uint8_t final = at(bytes, i);
    const std::size_t consumed = i + 1;
    if (final < 0x40 || final > 0x7E) return make(KeyCode::other, i);  // broken sequence: stop before the stray byte
    if (report) return dropped(consumed);
    const std::vector<int> params = parameters(paramText);
    if (params.empty() || i != 2 + paramText.size()) return make(KeyCode::other, consumed);
    switch (final) {
        case 'A': case 'B': case 'C': case 'D': case 'H': case 'F':
            return make(arrowOrHome(final, modifierOf(params)), consumed);
        case 'P': case 'Q': case 'R': case 'S':
            if (paramText.empty()) {
                if (final != 'P') return make(KeyCode::other, consumed);
                return make(forms.linuxConsole ? KeyCode::ctrlBreak : KeyCode::del, consumed);
            }
            return functionKey(final - 'P' + 1, modifierOf(params), consumed);
        case 'h':  // st's Insert
            return make(paramText == "4" ? KeyCode::insert : KeyCode::other, consumed);
        case 'J':  // st's Ctrl-End
            return make(paramText.empty() ? KeyCode::ctrlEnd : KeyCode::other, consumed);
        case 'M':  // urxvt's mouse report: button, column and row
            return params.size() == 3 ? dropped(consumed) : make(KeyCode::other, consumed);
        case '~':
            if (params.size() == 1 && (params[0] == 200 || params[0] == 201)) return dropped(consumed);
            return tildeKey(params, false, consumed);
        case 'u': return reportedKey(params[0], modifierOf(params), consumed);
        case '^': return tildeKey(params, true, consumed);
        default: return make(KeyCode::other, consumed);
    }
}

std::optional<DecodedKey> decodeSs3(std::string_view bytes, bool complete) {
    // bytes starts with ESC O
    std::size_t i = 2;
    while (i < bytes.size() && ((at(bytes, i) >= '0' && at(bytes, i) <= '9') || at(bytes, i) == ';')) ++i;
    if (i >= bytes.size()) {
        if (!complete && i < longestSequence) return std::nullopt;
        // ESC O alone is Alt with O.
        return make(KeyCode::other, bytes.size() < longestSequence ? bytes.size() : longestSequence);
    }
    const std::uint8_t final = at(bytes, i);
    const std::size_t consumed = i + 1;
    const std::vector<int> params = parameters(bytes.substr(2, i - 2));
    const int modifier = i == 2 ? 1 : (params.size() > 1 ? params[1] : params[0]);
    switch (final) {
        case 'A': case 'B': case 'C': case 'D': case 'H': case 'F':
            return make(arrowOrHome(final, modifier), consumed);
        case 'P': case 'Q': case 'R': case 'S':
            return functionKey(final - 'P' + 1, modifier, consumed);
        case 'c': return make(KeyCode::ctrlRight, consumed);  // rxvt Ctrl-Right
        case 'd': return make(KeyCode::ctrlLeft, consumed);   // rxvt Ctrl-Left
        case 'M': return make(KeyCode::control, consumed, 13);  // keypad Enter
        default: break;
    }
    // Keypad in application mode: ESC O j-y stand for * + , - . / 0-9, X for =.
    if (final >= 'j' && final <= 'y') return make(KeyCode::character, consumed, static_cast<std::uint8_t>('*' + (final - 'j')));
    if (final == 'X') return make(KeyCode::character, consumed, '=');
    return make(KeyCode::other, consumed);
}

// UTF-8 sequence at the front; an invalid one is "other", taking the bytes
// that belong to it.
std::optional<DecodedKey> decodeUtf8(std::string_view bytes, bool complete) {
    const std::uint8_t lead = at(bytes, 0);
    std::size_t length = 0;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; c = lead & 0x1F; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; c = lead & 0x0F; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; c = lead & 0x07; }
    else return make(KeyCode::other, 1);
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) {
            if (!complete) return std::nullopt;
            return make(KeyCode::other, i);
        }
        const std::uint8_t b = at(bytes, i);
        if ((b & 0xC0) != 0x80) return make(KeyCode::other, i);
        c = (c << 6) | (b & 0x3F);
    }
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return make(KeyCode::other, length);
    if (const auto byte = cp437FromUnicode(c)) return make(KeyCode::character, length, *byte);
    return make(KeyCode::other, length);
}

// A byte above 0x7F in a single-byte set.
DecodedKey decodeSingleByte(std::uint8_t byte, TerminalCharset charset) {
    if (const auto c = unicodeFromSingleByte(byte, charset)) {
        if (const auto cp437 = cp437FromUnicode(*c)) return make(KeyCode::character, 1, *cp437);
    }
    return make(KeyCode::other, 1);
}

std::optional<DecodedKey> decodeEscape(std::string_view bytes, bool complete, const KeyForms& forms) {
    if (bytes.size() == 1) {
        if (!complete) return std::nullopt;
        return make(KeyCode::escape, 1);
    }
    const std::uint8_t second = at(bytes, 1);
    if (second == 'P') {
        // A terminal's reply that came after the start had stopped waiting
        // for it: dropped, not typed. A reply cut short by the wait goes
        // too; ESC P alone is Alt with P.
        const std::size_t end = bytes.find("\x1b\\", 2);
        if (end != std::string_view::npos && end < longestReport) return dropped(end + 2);
        if (!complete && bytes.size() < longestReport) return std::nullopt;
        if (bytes.size() > 2 && at(bytes, 2) >= '0' && at(bytes, 2) <= '9') {
            return dropped(bytes.size() < longestReport ? bytes.size() : longestReport);
        }
    }
    if (second == '[') return decodeCsi(bytes, complete, forms);
    if (second == 'O') return decodeSs3(bytes, complete);
    // Alt with a key: ESC and the key's own bytes (rxvt also puts ESC before
    // whole sequences).
    const auto inner = decodeKey(bytes.substr(1), complete, forms);
    if (!inner) return std::nullopt;
    return make(KeyCode::other, 1 + inner->consumed);
}

}  // namespace

// Its terminfo entries all begin so: linux, linux-16color, linux2.6, ...
bool termIsLinuxConsole(std::string_view term) { return term.substr(0, 5) == "linux"; }

std::optional<DecodedKey> decodeKey(std::string_view bytes, bool complete, const KeyForms& forms) {
    if (bytes.empty()) return std::nullopt;
    const std::uint8_t first = at(bytes, 0);
    if (first == 0x1B) return decodeEscape(bytes, complete, forms);
    if (first == 0x7F) return make(KeyCode::backspace, 1);
    if (first < 0x20) return make(KeyCode::control, 1, first);
    if (first < 0x80) return make(KeyCode::character, 1, first);
    if (forms.charset == TerminalCharset::latin1 || forms.charset == TerminalCharset::latin9) {
        return decodeSingleByte(first, forms.charset);
    }
    // Where the set is unknown, UTF-8 is still the likeliest.
    return decodeUtf8(bytes, complete);
}

}  // namespace tolmar::host
