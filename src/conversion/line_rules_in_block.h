#pragma once

// The rules' steps, inline for the run's loop, which converts the lines of
// a block where they stand: convertLineInBlock runs for every line that
// holds a keyword, and as a call of its own it cost some 30 instructions
// of the 170 such a line takes.

#include <cstring>
#include <string_view>

#include "common/run_error.h"
#include "conversion/line_rules.h"
#include "conversion/text_operations.h"
#include "textfile/open_file.h"

namespace tolmar::conversion {

namespace rule_steps {

inline constexpr const KeywordPair& keywords = ruleKeywords;
inline constexpr std::string_view bracket = ")";
inline constexpr std::string_view layerCallTail = " NewNr )";
inline constexpr std::string_view layerMarkerLine = ";NeueLayNr ";
inline constexpr std::string_view firstMark = " E= ";
inline constexpr std::string_view secondMark = " e= ";
inline constexpr std::string_view refPointTail = " E= 0.0 )";
inline constexpr std::string_view noTail = "";

// A rewritten line is never longer than the line read by more than this: a
// cut drops at least the ")" (and the LayerCall rule three bytes before it)
// for a tail of at most nine bytes, and the RefPoint rule's cut of a line
// the LayerCall rule made drops that line's own " )".
inline constexpr std::size_t rewrittenGrowth = 16;
static_assert(layerCallTail.size() - 4 + refPointTail.size() - 2 <= rewrittenGrowth);

// Whether line holds " E= " or " e= ": one pass over its "=" bytes, which
// are rare in a scenery line, where E is in every longitude.
[[gnu::always_inline]] inline bool holdsEqualsMark(std::string_view line) {
    static_assert(firstMark.size() == 4 && secondMark.size() == 4 && firstMark[2] == '=' && secondMark[2] == '=');
    constexpr std::size_t before = 2;  // the blank and the letter before the "="
    if (line.size() < firstMark.size()) return false;
    // An "=" of a mark has a blank behind it: the line's last byte is none.
    const char* const end = line.data() + line.size() - 1;
    for (const char* at = findByte(line.data() + before, end, '='); at != nullptr; at = findByte(at + 1, end, '=')) {
        const char letter = at[-1];
        if (at[-2] == ' ' && at[1] == ' ' && (letter == firstMark[1] || letter == secondMark[1])) return true;
    }
    return false;
}

// How many bytes of line the rule keeps: those before the first ")" and
// before the bytesBefore bytes in front of it; tail takes the place of the
// rest. Raises 5 where there is no ")", too few bytes stand before it or
// the result would be too long. Where there is none (position 0) or too
// few bytes, the count wraps round to more than any line holds, so that
// one test refuses all three.
[[gnu::always_inline]] inline std::size_t keptBeforeBracket(std::string_view line, std::size_t bytesBefore,
                                                            std::string_view tail) {
    const std::size_t kept = search(line, bracket) - bytesBefore - 1;
    if (kept > maxLineLength - tail.size()) throw RunError(5, Site::convertLine);
    return kept;
}

// The LayerCall rule, then the RefPoint rule, on line, whose keywords held
// says (at least one). Each line goes out through write as a head and a
// tail (empty where there is none), the marker line as soon as the LayerCall
// rule applied. Only where the RefPoint rule must look at the line the
// LayerCall rule made is that line built, in scratch (room for line's size
// plus rewrittenGrowth); where held names one keyword, bothHeld may be
// false and scratch null.
template <bool bothHeld = true, class Write>
[[gnu::always_inline]] inline void applyRules(std::string_view line, KeywordsHeld held, char* scratch,
                                              Write&& write) {
    std::string_view current = line;
    if (held.layerCall) {
        const std::size_t kept = keptBeforeBracket(line, 3, layerCallTail);
        write(layerMarkerLine, noTail);
        // The cut may have taken the second keyword away; the tail, which
        // begins with a blank, adds none.
        const std::string_view head = line.substr(0, kept);
        if (!bothHeld || !held.refPoint || !holdsKeyword(head, keywords.refPoint())) {
            write(head, layerCallTail);
            return;
        }
        if constexpr (bothHeld) {
            std::memcpy(scratch, head.data(), kept);
            std::memcpy(scratch + kept, layerCallTail.data(), layerCallTail.size());
            current = std::string_view(scratch, kept + layerCallTail.size());
        }
    }
    if (holdsEqualsMark(current)) {
        write(current, noTail);
        return;
    }
    write(current.substr(0, keptBeforeBracket(current, 1, refPointTail)), refPointTail);
}

// convertLineInBlock for a line that holds both keywords: the RefPoint rule
// may have to look at the line the LayerCall rule made. Out of line, so
// that the common lines need no room for it.
void convertBothInBlock(std::string_view line, textfile::OpenFile& output);

}  // namespace rule_steps

// The rules on a line where it stands in the source's block read, or
// joined from two blocks (without its line end), which holds the keywords
// held, appended to the output's block.
inline void convertLineInBlock(std::string_view line, KeywordsHeld held, textfile::OpenFile& output) {
    if (!held.layerCall && !held.refPoint) {
        output.appendLine(line, rule_steps::noTail);
        return;
    }
    if (held.layerCall && held.refPoint) {
        rule_steps::convertBothInBlock(line, output);
        return;
    }
    // With one keyword the rules build no line: no scratch.
    rule_steps::applyRules<false>(line, held, nullptr,
                                  [&](std::string_view head, std::string_view tail) { output.appendLine(head, tail); });
}

}  // namespace tolmar::conversion
