#pragma once

// The text operations of the rewriting rules, over bytes. Positions are
// 1-based, 0 meaning "not found".

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "common/text_line.h"

namespace tolmar::conversion {

namespace detail {
// The upper-case counterpart of a line byte for the keyword test: a-z and
// A-Z give their capital, 0x98 gives Y, 0xA6 A and 0xA7 O; every other byte
// gives 0, which matches no letter of a keyword.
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
}  // namespace detail

// A keyword made ready for holdsKeyword once: for each line byte, the
// places in the keyword whose letter it counts as. A keyword is 1 to 32
// capitals; any other text is refused (at compile time for a constant).
class Keyword {
public:
    constexpr explicit Keyword(std::string_view text) : text_(text) {
        if (text.empty() || text.size() > 32) throw std::invalid_argument("a keyword is 1 to 32 capitals");
        for (char letter : text)
            if (letter < 'A' || letter > 'Z') throw std::invalid_argument("a keyword is 1 to 32 capitals");
        for (int value = 0; value < 256; ++value) {
            const char letter = detail::counterpartOf(static_cast<unsigned char>(value));
            for (std::size_t i = 0; i < text.size(); ++i)
                if (letter != 0 && text[i] == letter) places_[value] |= std::uint32_t{1} << i;
        }
    }
    constexpr std::string_view text() const { return text_; }
    constexpr std::uint32_t placesOf(unsigned char byte) const { return places_[byte]; }

private:
    std::string_view text_;
    std::array<std::uint32_t, 256> places_{};
};

namespace detail {
inline constexpr std::array<char, 256> upperCaseForm = [] {
    std::array<char, 256> table{};
    for (int value = 0; value < 256; ++value) table[value] = counterpartOf(static_cast<unsigned char>(value));
    return table;
}();

// Whether keyword stands in the upper-case form of line from start on, one
// byte after the other: the reference for keywordAt.
inline bool keywordAtPlain(std::string_view line, std::size_t start, std::string_view keyword) {
    for (std::size_t i = 0; i < keyword.size(); ++i)
        if (upperCaseForm[static_cast<unsigned char>(line[start + i])] != keyword[i]) return false;
    return true;
}

// The same, eight bytes at a time: with bit 5 cleared, a byte equals a
// capital exactly when it is that letter in either case. Only where that
// fails and one of the eight bytes is above 0x7F (0x98, 0xA6 and 0xA7 count
// as letters too) are they looked up one by one.
inline bool keywordAt(std::string_view line, std::size_t start, std::string_view keyword) {
    constexpr std::uint64_t caseBits = 0x2020202020202020u;
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    std::size_t i = 0;
    for (; keyword.size() - i >= 8; i += 8) {
        std::uint64_t bytes;
        std::uint64_t letters;
        std::memcpy(&bytes, line.data() + start + i, sizeof bytes);
        std::memcpy(&letters, keyword.data() + i, sizeof letters);
        if ((bytes & ~caseBits) != letters)
            return (bytes & highBits) != 0 && keywordAtPlain(line, start + i, keyword.substr(i));
    }
    return keywordAtPlain(line, start + i, keyword.substr(i));
}
}  // namespace detail

// Whether the keyword (capitals only) occurs in the upper-case form of line.
// Every place the keyword could occupy covers exactly one of the bytes
// length - 1, 2 * length - 1, ...: only those bytes are looked at, and only
// the places through one where it counts as the keyword's letter are tried.
// It runs for every line of the source, so it is kept inline.
inline bool holdsKeyword(std::string_view line, const Keyword& keyword) {
    const std::size_t length = keyword.text().size();
    if (line.size() < length) return false;
    for (std::size_t probe = length - 1; probe < line.size(); probe += length) {
        for (std::uint32_t places = keyword.placesOf(static_cast<unsigned char>(line[probe])); places != 0;
             places &= places - 1) {
            const std::size_t start = probe - static_cast<std::size_t>(std::countr_zero(places));
            if (start + length <= line.size() && detail::keywordAt(line, start, keyword.text())) return true;
        }
    }
    return false;
}

// The keywords of the two rules made ready to be sought in one pass: for
// each line byte, the places in the LayerCall rule's keyword whose letter it
// counts as in the low half of the mask, those in the RefPoint rule's in the
// high half. Each is 1 to 16 capitals.
class KeywordPair {
public:
    constexpr KeywordPair(std::string_view layerCall, std::string_view refPoint)
        : layerCall_(layerCall), refPoint_(refPoint) {
        if (layerCall.size() > 16 || refPoint.size() > 16)
            throw std::invalid_argument("a keyword of a pair is 1 to 16 capitals");
        for (int value = 0; value < 256; ++value) {
            const auto byte = static_cast<unsigned char>(value);
            places_[value] = layerCall_.placesOf(byte) | refPoint_.placesOf(byte) << 16;
        }
    }
    constexpr const Keyword& layerCall() const { return layerCall_; }
    constexpr const Keyword& refPoint() const { return refPoint_; }
    constexpr std::uint32_t placesOf(unsigned char byte) const { return places_[byte]; }

private:
    Keyword layerCall_;
    Keyword refPoint_;
    std::array<std::uint32_t, 256> places_{};
};

// Which of the two keywords a line holds.
struct KeywordsHeld {
    bool layerCall = false;
    bool refPoint = false;
};

// Whether each keyword of the pair occurs in the upper-case form of line, in
// one pass: a place of either keyword covers one of the bytes at every
// shorter-length-th position, so only those are probed, and each probe tries
// the places of both keywords that the byte can take.
inline KeywordsHeld holdsKeywords(std::string_view line, const KeywordPair& pair) {
    KeywordsHeld held;
    const std::size_t firstLength = pair.layerCall().text().size();
    const std::size_t secondLength = pair.refPoint().text().size();
    const std::size_t stride = firstLength < secondLength ? firstLength : secondLength;
    constexpr std::uint32_t firstHalf = 0xFFFF;
    constexpr std::uint32_t secondHalf = 0xFFFF0000;
    std::uint32_t sought = firstHalf | secondHalf;
    const char* const bytes = line.data();
    const std::size_t size = line.size();
    for (std::size_t probe = stride - 1; probe < size; probe += stride) {
        // Most probes meet no letter of a keyword: passed in a loop of their own.
        while (pair.placesOf(static_cast<unsigned char>(bytes[probe])) == 0)
            if ((probe += stride) >= size) return held;
        std::uint32_t places = pair.placesOf(static_cast<unsigned char>(bytes[probe])) & sought;
        while (places != 0) {
            const int bit = std::countr_zero(places);
            places &= places - 1;
            const bool second = bit >= 16;
            const auto offset = static_cast<std::size_t>(bit & 15);
            const std::size_t length = second ? secondLength : firstLength;
            if (offset > probe || probe - offset + length > line.size()) continue;
            if (!detail::keywordAt(line, probe - offset, second ? pair.refPoint().text() : pair.layerCall().text()))
                continue;
            if (second) {
                held.refPoint = true;
                sought &= firstHalf;
            } else {
                held.layerCall = true;
                sought &= secondHalf;
            }
            if (sought == 0) return held;
            places &= sought;
        }
    }
    return held;
}

// holdsKeywords for the places over line[seam - 1] and line[seam] only (0 <
// seam < size): each such place covers line[seam] at an offset other than
// the first, so that byte alone is probed.
inline KeywordsHeld holdsKeywordsOver(std::string_view line, std::size_t seam, const KeywordPair& pair) {
    KeywordsHeld held;
    constexpr std::uint32_t firstPlaces = 1u | 1u << 16;
    for (std::uint32_t places = pair.placesOf(static_cast<unsigned char>(line[seam])) & ~firstPlaces; places != 0;
         places &= places - 1) {
        const int bit = std::countr_zero(places);
        const bool second = bit >= 16;
        const auto offset = static_cast<std::size_t>(bit & 15);
        const std::string_view keyword = second ? pair.refPoint().text() : pair.layerCall().text();
        if (offset > seam || seam - offset + keyword.size() > line.size()) continue;
        if (!detail::keywordAt(line, seam - offset, keyword)) continue;
        (second ? held.refPoint : held.layerCall) = true;
    }
    return held;
}

namespace detail {
// search for a text of two bytes or more.
std::size_t searchText(std::string_view line, std::string_view sought);
}  // namespace detail

// The first byte in [from, end) (from at most end) that equals byte, or
// null: the library's search, called straight, without the checks of a
// search from a position in a string_view that a rule's caller has made.
inline const char* findByte(const char* from, const char* end, char byte) {
    return static_cast<const char*>(std::memchr(from, byte, static_cast<std::size_t>(end - from)));
}

// The position of the first place where sought matches line byte for byte.
inline std::size_t search(std::string_view line, std::string_view sought) {
    if (sought.size() == 1) {
        if (line.empty()) return 0;
        const char* const found = findByte(line.data(), line.data() + line.size(), sought[0]);
        return found == nullptr ? 0 : static_cast<std::size_t>(found - line.data()) + 1;
    }
    return detail::searchText(line, sought);
}

}  // namespace tolmar::conversion
