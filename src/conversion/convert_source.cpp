#include "conversion/convert_source.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "conversion/line_rules.h"
#include "conversion/text_operations.h"
#include "textfile/file_table.h"
#include "textfile/open_file.h"

namespace tolmar::conversion {

namespace {

constexpr std::string_view firstKeyword = ruleKeywords.first().text();
constexpr std::string_view secondKeyword = ruleKeywords.second().text();

#if defined(__SSE2__)
// The bytes that count as a letter in the keyword test (at most three),
// padded with repeats of the first.
constexpr std::array<std::uint8_t, 3> bytesCountingAs(char letter) {
    std::array<std::uint8_t, 3> bytes{};
    std::size_t count = 0;
    for (int value = 0; value < 256; ++value)
        if (detail::counterparts[static_cast<std::size_t>(value)] == letter && count < bytes.size())
            bytes[count++] = static_cast<std::uint8_t>(value);
    for (std::size_t i = count; i < bytes.size(); ++i) bytes[i] = bytes[0];
    return bytes;
}

// Sixteen bytes as one value for the compiler's vector extension.
typedef char Chars16 __attribute__((vector_size(16)));

// Each byte of bytes that counts as letter, as -1 (all bits set). Where the
// letter's bytes are its two cases and perhaps one more, the cases are one
// compare of the byte with bit 5 set.
template <char letter>
inline Chars16 countsAs(Chars16 bytes) {
    constexpr std::array<std::uint8_t, 3> set = bytesCountingAs(letter);
    static_assert([] {
        std::size_t count = 0;
        for (int value = 0; value < 256; ++value) count += detail::counterparts[static_cast<std::size_t>(value)] == letter;
        return count <= 3;
    }());
    constexpr auto small = static_cast<char>(set[0] | 0x20);
    if constexpr (set[0] >= 'A' && set[0] <= 'Z' && static_cast<char>(set[1]) == small) {
        const Chars16 cases = (bytes | 0x20) == small;
        if constexpr (set[2] == set[0]) return cases;
        return cases | (bytes == static_cast<char>(set[2]));
    }
    return (bytes == static_cast<char>(set[0])) | (bytes == static_cast<char>(set[1])) |
           (bytes == static_cast<char>(set[2]));
}

bool keywordStartsAt(std::string_view bytes, std::size_t at) {
    const std::string_view rest = bytes.substr(at);
    return (rest.size() >= firstKeyword.size() && detail::keywordAt(rest, 0, firstKeyword)) ||
           (rest.size() >= secondKeyword.size() && detail::keywordAt(rest, 0, secondKeyword));
}
#endif

}  // namespace

// Sixteen places at a time (SSE2, through the compiler's vector extension)
// are tested for the first two letters of either keyword, and only those
// places are compared whole: such a pair of letters stands in about one line
// in seven of a scenery source. Other compilers take the plain search, place
// after place.
const std::uint8_t* findRulePlace(const std::uint8_t* begin, const std::uint8_t* end) {
    const std::string_view bytes(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
#if defined(__SSE2__)
    static_assert(firstKeyword.size() >= 2 && secondKeyword.size() >= 2);
    constexpr std::size_t shortest = std::min(firstKeyword.size(), secondKeyword.size());
    const std::size_t size = bytes.size();
    // The places of [from, from + 16) where the first two letters of either
    // keyword stand, one bit each; reads from + 16 too.
    const auto pairsAt = [begin](std::size_t from) {
        Chars16 here;
        Chars16 next;
        std::memcpy(&here, begin + from, sizeof here);
        std::memcpy(&next, begin + from + 1, sizeof next);
        const Chars16 starts = (countsAs<firstKeyword[0]>(here) & countsAs<firstKeyword[1]>(next)) |
                               (countsAs<secondKeyword[0]>(here) & countsAs<secondKeyword[1]>(next));
        return static_cast<std::uint32_t>(__builtin_ia32_pmovmskb128(starts)) & 0xFFFFu;
    };
    const auto firstWhole = [&](std::size_t from, std::uint32_t bits) -> std::size_t {
        for (; bits != 0; bits &= bits - 1) {
            const std::size_t place = from + static_cast<std::size_t>(std::countr_zero(bits));
            if (keywordStartsAt(bytes, place)) return place;
        }
        return size;
    };
    std::size_t at = 0;
    for (; size - at >= 17; at += 16)
        if (const std::uint32_t bits = pairsAt(at); bits != 0)
            if (const std::size_t place = firstWhole(at, bits); place != size) return begin + place;
    if (at == size) return end;
    // The last places once more sixteen at a time, ending at the last byte
    // (no keyword starts there), those already tested masked off.
    if (size >= 17) {
        const std::size_t from = size - 17;
        return begin + firstWhole(from, pairsAt(from) & (~std::uint32_t{0} << (at - from)));
    }
    // A run shorter than that: place after place, as far as a keyword fits.
    for (; at + shortest <= size; ++at)
        if (keywordStartsAt(bytes, at)) return begin + at;
    return end;
#else
    return begin + firstKeywordPlacePlain(bytes, firstKeyword, secondKeyword);
#endif
}

namespace {
constexpr textfile::BlockRules blockRules{findRulePlace, convertLineInBlock};
}  // namespace

void convertSource(textfile::FileTable& files, int sourceFile, int outputFile, TextLine& line,
                   TextLine& rewritten) {
    do {
        files.readLine(sourceFile, line);
        convertLine(files, outputFile, line, rewritten);
        // The lines that lie whole in their block, as long as blocks of them come.
        while (!files.atEndOfData(sourceFile) && files.convertBlockLines(sourceFile, outputFile, blockRules)) {
        }
    } while (!files.atEndOfData(sourceFile));
}

void convertSourceLineByLine(textfile::FileTable& files, int sourceFile, int outputFile) {
    TextLine line;
    TextLine rewritten;
    do {
        files.readLine(sourceFile, line);
        convertLine(files, outputFile, line, rewritten);
    } while (!files.atEndOfData(sourceFile));
}

}  // namespace tolmar::conversion
