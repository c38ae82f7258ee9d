#include "conversion/line_rules.h"

#include <new>
#include <stdexcept>
#include <string_view>

#include "common/run_error.h"
#include "conversion/text_operations.h"
#include "textfile/file_table.h"

namespace tolmar::conversion {

namespace {

constexpr KeywordPair keywords("LAYERCALL", "REFPOINT");
constexpr std::string_view bracket = ")";
constexpr std::string_view layerCallTail = " NewNr )";
constexpr std::string_view layerMarkerLine = ";NeueLayNr ";
constexpr std::string_view firstMark = " E= ";
constexpr std::string_view secondMark = " e= ";
constexpr std::string_view refPointTail = " E= 0.0 )";

// The first ")" and the bytes before it that the rule drops go; tail takes their place.
TextLine cutAtBracket(const TextLine& line, long bytesBefore, std::string_view tail) {
    const long keep = static_cast<long>(search(line, bracket)) - bytesBefore - 1;
    return appendText(firstBytes(line, keep), tail);
}

}  // namespace

void convertLine(textfile::FileTable& files, int fileNumber, const TextLine& line) {
    const KeywordsHeld held = holdsKeywords(line, keywords);
    const bool layerCall = held.first;
    // Most lines hold neither keyword: they are written as read, uncopied.
    if (!layerCall && !held.second) {
        files.writeLine(fileNumber, line);
        return;
    }
    TextLine rewritten;
    const TextLine* current = &line;
    try {
        if (layerCall) {
            rewritten = cutAtBracket(line, 3, layerCallTail);
            current = &rewritten;
            files.writeLine(fileNumber, TextLine(layerMarkerLine));
        }
        // The LayerCall rule may have cut the second keyword away.
        if ((!layerCall || holdsKeyword(*current, keywords.second())) && search(*current, firstMark) == 0 &&
            search(*current, secondMark) == 0) {
            rewritten = cutAtBracket(*current, 1, refPointTail);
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
