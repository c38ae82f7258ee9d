#include "conversion/text_operations.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "common/run_error.h"

namespace tolmar::conversion {

namespace {

constexpr char counterpartOf(unsigned char value) {
    if (value >= 'a' && value <= 'z') return static_cast<char>(value - 'a' + 'A');
    if (value >= 'A' && value <= 'Z') return static_cast<char>(value);
    switch (value) {
        case 0x98: return 'Y';
        case 0xA6: return 'A';
        case 0xA7: return 'O';
        default: return 0;
    }
}

constexpr std::array<char, 256> counterparts = [] {
    std::array<char, 256> table{};
    for (int value = 0; value < 256; ++value) table[value] = counterpartOf(static_cast<unsigned char>(value));
    return table;
}();

constexpr std::uint64_t everyByte = 0x0101010101010101u;
constexpr std::uint64_t highBits = 0x8080808080808080u;

// The high bit of each byte of word that may be zero; the first zero byte is
// always flagged exactly, a byte above it may be flagged falsely.
constexpr std::uint64_t zeroBytes(std::uint64_t word) { return (word - everyByte) & ~word & highBits; }

bool matchesAt(const unsigned char* at, std::string_view keyword) {
    for (std::size_t i = 0; i < keyword.size(); ++i)
        if (counterparts[at[i]] != keyword[i]) return false;
    return true;
}

}  // namespace

char keywordCounterpart(char byte) { return counterparts[static_cast<unsigned char>(byte)]; }

bool holdsKeyword(std::string_view line, std::string_view keyword) {
    if (keyword.empty() || line.size() < keyword.size()) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t lastStart = line.size() - keyword.size();
    std::size_t start = 0;
    const char first = keyword[0];
    // Only the two cases of a letter count as that letter, unless a byte
    // above 0x7F counts as it too (A, O, Y): eight bytes are then looked at
    // at a time, and only the places holding the first letter are tried.
    if (std::endian::native == std::endian::little && first >= 'A' && first <= 'Z' && first != 'A' &&
        first != 'O' && first != 'Y') {
        const std::uint64_t folded = everyByte * static_cast<unsigned char>(first | 0x20);
        for (; start + 8 <= line.size(); start += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + start, sizeof word);
            for (std::uint64_t found = zeroBytes((word | everyByte * 0x20) ^ folded); found != 0;
                 found &= found - 1) {
                const std::size_t at = start + static_cast<std::size_t>(std::countr_zero(found)) / 8;
                if (at > lastStart) return false;
                if (matchesAt(bytes + at, keyword)) return true;
            }
        }
    }
    for (; start <= lastStart; ++start)
        if (matchesAt(bytes + start, keyword)) return true;
    return false;
}

std::size_t search(std::string_view line, std::string_view sought) {
    if (line.empty()) return 0;
    const std::size_t found = line.find(sought);
    return found == std::string_view::npos ? 0 : found + 1;
}

TextLine firstBytes(std::string_view line, long keep) {
    if (keep < 0) throw RunError(5, Site::convertLine);
    return TextLine(line.substr(0, static_cast<std::size_t>(keep)));
}

TextLine appendText(TextLine head, std::string_view tail) {
    if (head.size() + tail.size() > maxLineLength) throw RunError(5, Site::convertLine);
    head.append(tail);
    return head;
}

}  // namespace tolmar::conversion
