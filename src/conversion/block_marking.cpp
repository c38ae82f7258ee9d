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

#if defined(__SSE2__)
// The bytes that count as a letter in the keyword test (at most three),
// padded with repeats of the first.
constexpr std::array<std::uint8_t, 3> bytesCountingAs(char letter) {
    std::array<std::uint8_t, 3> bytes{};
    std::size_t count = 0;
    for (int value = 0; value < 256; ++value)
        if (detail::upperCaseForm[static_cast<std::size_t>(value)] == letter && count < bytes.size())
            bytes[count++] = static_cast<std::uint8_t>(value);
    for (std::size_t i = count; i < bytes.size(); ++i) bytes[i] = bytes[0];
    return bytes;
}

// The test of one letter of a keyword over width bytes: each byte that
// counts as the letter gives -1 (all bits set), the others 0. Where the
// letter's bytes are its two cases and perhaps one more, the cases are one
// compare of the byte with bit 5 set. The vectors it compares with are made
// once, before a search's loop. (Results are given back through a
// reference: a vector of 32 bytes returned from a function that is not
// marked for AVX changes the ABI.)
template <char letter, class Chars>
struct LetterTest {
    static constexpr std::array<std::uint8_t, 3> set = bytesCountingAs(letter);
    static_assert([] {
        std::size_t count = 0;
        for (int value = 0; value < 256; ++value) count += detail::upperCaseForm[static_cast<std::size_t>(value)] == letter;
        return count <= 3;
    }());
    static constexpr auto small = static_cast<char>(set[0] | 0x20);
    static constexpr bool byCase = set[0] >= 'A' && set[0] <= 'Z' && static_cast<char>(set[1]) == small;

    static constexpr bool oneMore = set[2] != set[0];

    Chars first;   // the small letter, or the first byte
    Chars second;  // the third byte, or the second (where it is used)
    Chars third;   // the third byte where there is no case pair

    [[gnu::always_inline]] LetterTest() {
        first = Chars{} + (byCase ? small : static_cast<char>(set[0]));
        if constexpr (!byCase || oneMore) second = Chars{} + static_cast<char>(byCase ? set[2] : set[1]);
        if constexpr (!byCase) third = Chars{} + static_cast<char>(set[2]);
    }
    // folded is bytes | 0x20.
    [[gnu::always_inline]] void test(const Chars& bytes, const Chars& folded, Chars& counts) const {
        if constexpr (byCase) {
            counts = folded == first;
            if constexpr (oneMore) counts |= bytes == second;
        } else {
            counts = (bytes == first) | (bytes == second) | (bytes == third);
        }
    }
};

// Where a keyword may start, width places at a time, for the block's
// marking: where the third letter of either keyword (Y, F) stands, rarer
// in scenery than the first two; at those places the fourth (E, P) is
// looked at, and where it stands too the keyword is compared whole. One
// letter tested in the steps in place of a pair: 125 fewer instructions a
// block of empty lines, 12 to 53 fewer on the other sources
// (bench/instructions.sh).
// The letter vectors are made once per block.
template <std::size_t width>
struct KeywordStartFinder {
    using Chars = typename Lanes<width>::Chars;
    static constexpr std::size_t tested = 2;  // the first of the two letters tested
    static_assert(layerCallKeyword.size() >= tested + 2 && refPointKeyword.size() >= tested + 2);
    static_assert(tested + 1 <= BlockMarks::stepReach);
    const LetterTest<layerCallKeyword[tested], Chars> firstOfFirst;
    const LetterTest<refPointKeyword[tested], Chars> firstOfSecond;
    using SecondOfFirst = LetterTest<layerCallKeyword[tested + 1], Chars>;
    using SecondOfSecond = LetterTest<refPointKeyword[tested + 1], Chars>;
    Chars caseBit;

    [[gnu::always_inline]] KeywordStartFinder() { caseBit = Chars{} + static_cast<char>(0x20); }
    // The bits of the width places from step on where the first tested
    // letter stands; the second is looked at only there, one byte, in holds.
    [[gnu::always_inline]] std::uint64_t candidates(const std::uint8_t* step) const {
        Chars here;
        std::memcpy(&here, step + tested, sizeof here);
        const Chars hereFolded = here | caseBit;
        Chars first, second;
        firstOfFirst.test(here, hereFolded, first);
        firstOfSecond.test(here, hereFolded, second);
        return Lanes<width>::bits(first | second);
    }
    // Where the candidate's letter is the second keyword's (only REFPOINT
    // has an F there), the next is its P, else LAYERCALL's E; both letters
    // count in either case and in no other byte.
    [[gnu::always_inline]] bool holds(const std::uint8_t* block, std::size_t at, std::size_t size) const {
        static_assert(SecondOfFirst::byCase && !SecondOfFirst::oneMore && SecondOfSecond::byCase &&
                      !SecondOfSecond::oneMore && decltype(firstOfSecond)::byCase && !decltype(firstOfSecond)::oneMore);
        const auto foldedAt = [&](std::size_t offset) { return static_cast<char>(block[at + offset] | 0x20); };
        const std::string_view bytes(reinterpret_cast<const char*>(block), size);
        if (foldedAt(tested) == decltype(firstOfSecond)::small) {
            return foldedAt(tested + 1) == SecondOfSecond::small && size - at >= refPointKeyword.size() &&
                   detail::keywordAt(bytes, at, refPointKeyword);
        }
        return foldedAt(tested + 1) == SecondOfFirst::small && size - at >= layerCallKeyword.size() &&
               detail::keywordAt(bytes, at, layerCallKeyword);
    }
};

#endif

}  // namespace

#if defined(__SSE2__)
void markBlock16(const std::uint8_t* block, std::size_t size, BlockMarks& marks) {
    const KeywordStartFinder<16> keywords;
    markKeywordsWith<16>(block, size, marks, keywords);
}

[[gnu::target("avx2"), gnu::flatten]] void markBlock32(const std::uint8_t* block, std::size_t size,
                                                       BlockMarks& marks) {
    const KeywordStartFinder<32> keywords;
    markKeywordsWith<32>(block, size, marks, keywords);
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
