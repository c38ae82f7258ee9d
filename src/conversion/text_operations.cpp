#include "conversion/text_operations.h"

#include <array>
#include <bit>
#include <cstdint>

#include "common/run_error.h"

namespace tolmar::conversion {

char keywordCounterpart(char byte) { return detail::counterparts[static_cast<unsigned char>(byte)]; }

bool holdsKeyword(std::string_view line, std::string_view keyword) { return holdsKeyword(line, Keyword(keyword)); }

std::size_t search(std::string_view line, std::string_view sought) {
    if (line.empty()) return 0;
    if (sought.empty()) return 1;
    // Blanks are everywhere in a line, so the hunt is for the first other
    // byte of the sought text; each place it is found is then compared whole.
    std::size_t anchor = 0;
    while (anchor + 1 < sought.size() && sought[anchor] == ' ') ++anchor;
    for (std::size_t from = anchor; from < line.size();) {
        const std::size_t at = line.find(sought[anchor], from);
        if (at == std::string_view::npos) return 0;
        const std::size_t start = at - anchor;
        if (line.size() - start < sought.size()) return 0;
        if (line.compare(start, sought.size(), sought) == 0) return start + 1;
        from = at + 1;
    }
    return 0;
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
