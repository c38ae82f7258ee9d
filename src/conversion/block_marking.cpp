#include "conversion/block_marking.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "common/vector_lanes.h"
#include "conversion/line_rules.h"
#include "conversion/text_operations.h"

namespace tolmar::conversion {

namespace {

constexpr std::string_view layerCallKeyword = ruleKeywords.layerCall().text();
constexpr std::string_view refPointKeyword = ruleKeywords.refPoint().text();

// How far behind a start of first the nearest start of second may lie.
constexpr std::size_t nearestStartBehind(std::string_view first, std::string_view second) {
    for (std::size_t distance = 1; distance < first.size(); ++distance) {
        bool overlaps = true;
        for (std::size_t i = distance; i < first.size() && i - distance < second.size(); ++i)
            overlaps = overlaps && first[i] == second[i - distance];
        if (overlaps) return distance;
    }
    return first.size();
}
static_assert(std::min({nearestStartBehind(layerCallKeyword, layerCallKeyword),
                        nearestStartBehind(layerCallKeyword, refPointKeyword),
                        nearestStartBehind(refPointKeyword, layerCallKeyword),
                        nearestStartBehind(refPointKeyword, refPointKeyword)}) >= BlockMarks::startDistance,
              "the list of a block's keyword starts may overflow");

#if defined(__SSE2__)
// The keyword test looks first at the third letter of either keyword (Y,
// F), rarer in scenery than the first two: a byte counts as one where bit 5
// set makes it the small letter, or where it is the one byte from 0x80 that
// counts as one of them (0x98, a Y).
constexpr std::size_t tested = 2;
constexpr auto firstSmall = static_cast<char>(layerCallKeyword[tested] | 0x20);
constexpr auto secondSmall = static_cast<char>(refPointKeyword[tested] | 0x20);
constexpr char thirdLetterAbove = [] {
    char found = 0;
    for (int value = 0x80; value < 256; ++value) {
        const char letter = detail::upperCaseForm[static_cast<std::size_t>(value)];
        if (letter == layerCallKeyword[tested] || letter == refPointKeyword[tested]) found = static_cast<char>(value);
    }
    return found;
}();
static_assert([] {
    int above = 0;
    for (int value = 0; value < 256; ++value) {
        const char letter = detail::upperCaseForm[static_cast<std::size_t>(value)];
        const bool counts = letter == layerCallKeyword[tested] || letter == refPointKeyword[tested];
        const auto folded = static_cast<char>(value | 0x20);
        if (value < 0x80 && counts != (folded == firstSmall || folded == secondSmall)) return false;
        above += value >= 0x80 && counts;
    }
    return above == 1 && (firstSmall & 15) != (secondSmall & 15);
}());

// For the lookup of the small third letters by their low four bits: each
// at its own, elsewhere a byte from 0x80, which no byte with bit 5 set
// below 0x80 equals (a byte from 0x80 looks up 0), in both halves of 32.
constexpr std::array<std::uint8_t, 32> thirdLetterRow = [] {
    std::array<std::uint8_t, 32> row{};
    for (unsigned i = 0; i < row.size(); ++i) {
        const unsigned low = i % 16;
        row[i] = static_cast<std::uint8_t>(low == (firstSmall & 15u)    ? firstSmall
                                           : low == (secondSmall & 15u) ? secondSmall
                                                                        : 0x80 | low);
    }
    return row;
}();

// The eight bytes from text's start as one word as they lie in memory,
// bit 5 of each set.
constexpr std::uint64_t foldedWord(std::string_view text) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const std::uint64_t byte = static_cast<unsigned char>(text[i]) | 0x20u;
        word |= byte << (std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i);
    }
    return word;
}

// Whether LAYERCALL or REFPOINT starts at at in block[0, size), where the
// eight bytes from at lie in the block: the eight compared at once with
// bit 5 of each set, which makes a letter of either case its small one and
// no other byte a letter; one by one only where that fails and one of them
// is above 0x7F (0x98, 0xA6 and 0xA7 count as letters too).
[[gnu::always_inline]] inline bool keywordStartsAt(const std::uint8_t* block, std::size_t at, std::size_t size) {
    static_assert(refPointKeyword.size() == 8 && layerCallKeyword.size() == 9);
    constexpr std::uint64_t caseBits = 0x2020202020202020u;
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    constexpr auto lastLetter = static_cast<std::uint8_t>(layerCallKeyword[8] | 0x20);
    std::uint64_t bytes;
    std::memcpy(&bytes, block + at, sizeof bytes);
    const std::uint64_t folded = bytes | caseBits;
    if (folded == foldedWord(refPointKeyword)) return true;
    if (folded == foldedWord(layerCallKeyword)) return at + 8 < size && (block[at + 8] | 0x20) == lastLetter;
    if ((bytes & highBits) == 0) return false;
    const std::string_view text(reinterpret_cast<const char*>(block), size);
    return detail::keywordAtPlain(text, at, refPointKeyword) ||
           (size - at >= layerCallKeyword.size() && detail::keywordAtPlain(text, at, layerCallKeyword));
}

// The keyword starts of a block, marked in one pass over it, width bytes a
// step: at the places where the third letter of either keyword (Y, F)
// stands, rarer in scenery than the first two, the keyword is compared
// whole; a start lies two places before.
template <std::size_t width>
class KeywordStarts {
public:
    using Chars = typename Lanes<width>::Chars;

    [[gnu::always_inline]] KeywordStarts(const std::uint8_t* block, std::size_t size, BlockMarks& marks)
        : block_(block),
          size_(size),
          marks_(marks),
          next_(marks.starts.data()) {
        caseBit_ = Chars{} + static_cast<char>(0x20);
        above_ = Chars{} + thirdLetterAbove;
        if constexpr (width == 32) {
            std::memcpy(&row_, thirdLetterRow.data(), sizeof row_);
        } else {
            first_ = Chars{} + firstSmall;
            second_ = Chars{} + secondSmall;
        }
    }
    // The places among the step's bytes that count as either third letter:
    // with 32 bytes, each byte with bit 5 set looked up by its low four bits
    // in a row that holds both small letters at theirs.
    [[gnu::always_inline]] std::uint64_t step(const Chars& bytes) const {
        const Chars folded = bytes | caseBit_;
        Chars small;
        if constexpr (width == 32) {
            Chars looked;
            Lanes<width>::lookUp(row_, folded, looked);
            small = folded == looked;
        } else {
            small = (folded == first_) | (folded == second_);
        }
        return Lanes<width>::bits(small | (bytes == above_));
    }
    // The places of a 64-byte word found by step (none from the block's
    // size on), each checked: a keyword starts two places before it.
    // whole: the block is 512 bytes.
    template <bool whole>
    [[gnu::always_inline]] void word(std::size_t word, std::uint64_t letters) {
        // Starts below this leave room in the block for the shorter keyword.
        constexpr std::size_t shortest = refPointKeyword.size();
        const std::size_t room = whole ? BlockMarks::capacity : size_;
        const std::size_t startsBelow = room < shortest ? 0 : room - shortest + 1;
        for (; letters != 0; letters &= letters - 1) {
            // Below the block's start it wraps round, to no start.
            const std::size_t start = word * 64 + static_cast<std::size_t>(std::countr_zero(letters)) - tested;
            if (start < startsBelow && keywordStartsAt(block_, start, size_))
                *next_++ = static_cast<std::uint16_t>(start);
        }
    }
    // The list of starts ended.
    [[gnu::always_inline]] void finish() {
        *next_ = BlockMarks::noStart;
        marks_.count = static_cast<std::size_t>(next_ - marks_.starts.data());
    }

private:
    Chars caseBit_;
    Chars above_;     // the byte from 0x80 that counts as a third letter
    Chars row_;       // thirdLetterRow (32 bytes)
    Chars first_;     // the small third letters (16 bytes)
    Chars second_;
    const std::uint8_t* block_;
    std::size_t size_;
    BlockMarks& marks_;
    std::uint16_t* next_;  // where the next start found goes in marks_.starts
};

// The steps over block[0, size); whole: the block is 512 bytes.
template <std::size_t width, bool whole>
[[gnu::always_inline]] inline void markSteps(const std::uint8_t* block, std::size_t size,
                                             KeywordStarts<width>& keywords) {
    using Chars = typename Lanes<width>::Chars;
    for (std::size_t word = 0; word < BlockMarks::capacity / 64; ++word) {
        std::uint64_t letters = 0;
        for (unsigned part = 0; part < 64 / width; ++part) {
            Chars here;
            std::memcpy(&here, block + word * 64 + width * part, sizeof here);
            letters |= keywords.step(here) << (width * part);
        }
        if constexpr (!whole) letters &= textfile::bitsBefore(size, word);
        keywords.template word<whole>(word, letters);
    }
}

template <std::size_t width>
[[gnu::always_inline]] inline void markKeywordStarts(const std::uint8_t* block, std::size_t size, BlockMarks& marks) {
    KeywordStarts<width> keywords(block, size, marks);
    if (size >= BlockMarks::capacity) {
        markSteps<width, true>(block, size, keywords);
    } else if (size != 0) {
        markSteps<width, false>(block, size, keywords);
    }
    keywords.finish();
}

#endif

}  // namespace

#if defined(__SSE2__)
void markBlock16(const std::uint8_t* block, std::size_t size, BlockMarks& marks) {
    markKeywordStarts<16>(block, size, marks);
}

[[gnu::target("avx2"), gnu::flatten]] void markBlock32(const std::uint8_t* block, std::size_t size,
                                                       BlockMarks& marks) {
    markKeywordStarts<32>(block, size, marks);
}

// 32 bytes at a time where the CPU has AVX2, else sixteen (SSE2), both
// through the compiler's vector extension.
BlockMarking widestMarking() { return wideLanesAvailable() ? markBlock32 : markBlock16; }
#else
// Without SSE2 every width is one byte a step, each place tried whole.
void markBlock16(const std::uint8_t* block, std::size_t size, BlockMarks& marks) {
    const std::string_view bytes(reinterpret_cast<const char*>(block), std::min(size, BlockMarks::capacity));
    markKeywordsPlain(size, marks, [&](std::size_t at) {
        for (const std::string_view keyword : {layerCallKeyword, refPointKeyword})
            if (bytes.size() - at >= keyword.size() && detail::keywordAt(bytes, at, keyword)) return true;
        return false;
    });
}
void markBlock32(const std::uint8_t* block, std::size_t size, BlockMarks& marks) {
    markBlock16(block, size, marks);
}
BlockMarking widestMarking() { return markBlock16; }
#endif

}  // namespace tolmar::conversion
