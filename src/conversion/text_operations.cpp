#include "conversion/text_operations.h"

namespace tolmar::conversion {

std::size_t detail::searchText(std::string_view line, std::string_view sought) {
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

}  // namespace tolmar::conversion
