#include "conversion/line_rules.h"

#include <new>
#include <stdexcept>
#include <string_view>

#include "common/run_error.h"
#include "conversion/text_operations.h"
#include "textfile/file_table.h"

namespace tolmar::conversion {

namespace {

constexpr const KeywordPair& keywords = ruleKeywords;
constexpr std::string_view bracket = ")";
constexpr std::string_view layerCallTail = " NewNr )";
constexpr std::string_view layerMarkerLine = ";NeueLayNr ";
constexpr std::string_view firstMark = " E= ";
constexpr std::string_view secondMark = " e= ";
constexpr std::string_view refPointTail = " E= 0.0 )";

// Whether line holds " E= " or " e= ": one pass over its "=" bytes, which
// are rare in a scenery line, where E is in every longitude.
bool holdsEqualsMark(std::string_view line) {
    static_assert(firstMark.size() == 4 && secondMark.size() == 4 && firstMark[2] == '=' && secondMark[2] == '=');
    for (std::size_t at = line.find('=', 2); at != std::string_view::npos && at + 1 < line.size();
         at = line.find('=', at + 1)) {
        const char letter = line[at - 1];
        if (line[at - 2] == ' ' && line[at + 1] == ' ' && (letter == firstMark[1] || letter == secondMark[1]))
            return true;
    }
    return false;
}

// The first ")" and the bytes before it that the rule drops go; tail takes
// their place. The result goes into out, which may be line itself.
void cutAtBracket(const TextLine& line, long bytesBefore, std::string_view tail, TextLine& out) {
    const long keep = static_cast<long>(search(line, bracket)) - bytesBefore - 1;
    if (keep < 0) throw RunError(5, Site::convertLine);
    const auto kept = static_cast<std::size_t>(keep);
    if (kept + tail.size() > maxLineLength) throw RunError(5, Site::convertLine);
    if (&out == &line) {
        out.resize(kept);
    } else {
        out.assign(line, 0, kept);
    }
    out.append(tail);
}

}  // namespace

void convertLine(textfile::FileTable& files, int fileNumber, const TextLine& line, TextLine& rewritten) {
    const KeywordsHeld held = holdsKeywords(line, keywords);
    const bool layerCall = held.first;
    // Most lines hold neither keyword: they are written as read, uncopied.
    if (!layerCall && !held.second) {
        files.writeLine(fileNumber, line);
        return;
    }
    const TextLine* current = &line;
    try {
        if (layerCall) {
            cutAtBracket(line, 3, layerCallTail, rewritten);
            current = &rewritten;
            static const TextLine marker(layerMarkerLine);  // made once, not for each LayerCall line
            files.writeLine(fileNumber, marker);
        }
        // The LayerCall rule may have cut the second keyword away.
        if ((!layerCall || holdsKeyword(*current, keywords.second())) && !holdsEqualsMark(*current)) {
            cutAtBracket(*current, 1, refPointTail, rewritten);
            current = &rewritten;
        }
    } catch (const std::bad_alloc&) {
        throw RunError(14, Site::convertLine);
    } catch (const std::length_error&) {
        throw RunError(14, Site::convertLine);
    }
    files.writeLine(fileNumber, *current);
}

}  // namespace tolmar::conversion
