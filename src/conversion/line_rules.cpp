#include "conversion/line_rules.h"

#include <array>
#include <cstring>
#include <string_view>

#include "common/run_error.h"
#include "conversion/text_operations.h"
#include "textfile/file_table.h"
#include "textfile/open_file.h"

namespace tolmar::conversion {

namespace {

constexpr const KeywordPair& keywords = ruleKeywords;
constexpr std::string_view bracket = ")";
constexpr std::string_view layerCallTail = " NewNr )";
constexpr std::string_view layerMarkerLine = ";NeueLayNr ";
constexpr std::string_view firstMark = " E= ";
constexpr std::string_view secondMark = " e= ";
constexpr std::string_view refPointTail = " E= 0.0 )";
constexpr std::string_view noTail = "";

// A rewritten line is never longer than the line read by more than this: a
// cut drops at least the ")" (and the LayerCall rule three bytes before it)
// for a tail of at most nine bytes, and the RefPoint rule's cut of a line
// the LayerCall rule made drops that line's own " )".
constexpr std::size_t rewrittenGrowth = 16;
static_assert(layerCallTail.size() - 4 + refPointTail.size() - 2 <= rewrittenGrowth);

// Whether line holds " E= " or " e= ": one pass over its "=" bytes, which
// are rare in a scenery line, where E is in every longitude.
[[gnu::always_inline]] inline bool holdsEqualsMark(std::string_view line) {
    static_assert(firstMark.size() == 4 && secondMark.size() == 4 && firstMark[2] == '=' && secondMark[2] == '=');
    for (std::size_t at = line.find('=', 2); at != std::string_view::npos && at + 1 < line.size();
         at = line.find('=', at + 1)) {
        const char letter = line[at - 1];
        if (line[at - 2] == ' ' && line[at + 1] == ' ' && (letter == firstMark[1] || letter == secondMark[1]))
            return true;
    }
    return false;
}

// How many bytes of line the rule keeps: those before the first ")" and
// before the bytesBefore bytes in front of it; tail takes the place of the
// rest. Raises 5 where there is no ")" or the result would be too long.
[[gnu::always_inline]] inline std::size_t keptBeforeBracket(std::string_view line, long bytesBefore,
                                                            std::string_view tail) {
    const long keep = static_cast<long>(search(line, bracket)) - bytesBefore - 1;
    if (keep < 0) throw RunError(5, Site::convertLine);
    const auto kept = static_cast<std::size_t>(keep);
    if (kept + tail.size() > maxLineLength) throw RunError(5, Site::convertLine);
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

// Which keywords line holds, from where the marking found keywords starting
// in it. The two keywords' first letters differ, so the first byte of a
// start tells which: the first and the next start tell all, unless both
// are the same keyword (the other may follow); then the whole line is
// looked at.
KeywordsHeld keywordsAt(std::string_view line, LineKeywordStarts starts) {
    constexpr char layerCallLetter = keywords.layerCall().text()[0];
    static_assert(layerCallLetter != keywords.refPoint().text()[0]);
    const auto layerCallAt = [&](std::size_t start) {
        return detail::upperCaseForm[static_cast<unsigned char>(line[start])] == layerCallLetter;
    };
    if (starts.marked && starts.first >= line.size()) return KeywordsHeld{};
    if (starts.marked && starts.next >= line.size()) {
        const bool layerCall = layerCallAt(starts.first);
        return KeywordsHeld{layerCall, !layerCall};
    }
    if (starts.marked && layerCallAt(starts.first) != layerCallAt(starts.next)) return KeywordsHeld{true, true};
    return holdsKeywords(line, keywords);
}

// Room in rewritten for what the rules make of a line of lineSize bytes.
void makeRoom(TextLine& rewritten, std::size_t lineSize) {
    if (rewritten.size() < lineSize + rewrittenGrowth)
        growLine(Site::convertLine, [&] { rewritten.resize(lineSize + rewrittenGrowth); });
}

// convertLineInBlock for a line that holds both keywords: the RefPoint rule
// may have to look at the line the LayerCall rule made. Apart, so that the
// common lines need no room for it.
[[gnu::noinline]] void convertBothInBlock(std::string_view line, textfile::OpenFile& output) {
    const KeywordsHeld held{true, true};
    const auto write = [&](std::string_view head, std::string_view tail) { output.appendLine(head, tail); };
    constexpr std::size_t longestInBlocks = 2 * textfile::OpenFile::bufferSize;
    std::array<char, longestInBlocks + rewrittenGrowth> scratch;
    if (line.size() <= longestInBlocks) {
        applyRules(line, held, scratch.data(), write);
    } else {
        // Not from the blocks after all: room made as for any line.
        TextLine rewritten;
        makeRoom(rewritten, line.size());
        applyRules(line, held, rewritten.data(), write);
    }
}

}  // namespace

void convertLine(textfile::FileTable& files, int fileNumber, const TextLine& line, TextLine& rewritten) {
    const KeywordsHeld held = holdsKeywords(line, keywords);
    // Most lines hold neither keyword: they are written as read, uncopied.
    if (!held.layerCall && !held.refPoint) {
        files.writeLine(fileNumber, line);
        return;
    }
    makeRoom(rewritten, line.size());
    char* const scratch = rewritten.data();
    applyRules(line, held, scratch, [&](std::string_view head, std::string_view tail) {
        if (tail.empty()) {
            files.writeLine(fileNumber, head);
            return;
        }
        // head and tail made one line in rewritten (head may stand there already).
        if (head.data() != scratch) std::memcpy(scratch, head.data(), head.size());
        std::memcpy(scratch + head.size(), tail.data(), tail.size());
        files.writeLine(fileNumber, std::string_view(scratch, head.size() + tail.size()));
    });
}

void convertLineInBlock(std::string_view line, LineKeywordStarts starts, textfile::OpenFile& output) {
    const KeywordsHeld held = keywordsAt(line, starts);
    if (!held.layerCall && !held.refPoint) {
        output.appendLine(line, noTail);
        return;
    }
    if (held.layerCall && held.refPoint) {
        convertBothInBlock(line, output);
        return;
    }
    // With one keyword the rules build no line: no scratch.
    applyRules<false>(line, held, nullptr, [&](std::string_view head, std::string_view tail) { output.appendLine(head, tail); });
}

}  // namespace tolmar::conversion
