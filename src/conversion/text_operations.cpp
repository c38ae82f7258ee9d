#include "conversion/text_operations.h"

#include "common/run_error.h"

namespace tolmar::conversion {

char keywordCounterpart(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    if (value >= 'a' && value <= 'z') return static_cast<char>(value - 'a' + 'A');
    if (value >= 'A' && value <= 'Z') return byte;
    switch (value) {
        case 0x98: return 'Y';
        case 0xA6: return 'A';
        case 0xA7: return 'O';
        default: return 0;
    }
}

bool holdsKeyword(std::string_view line, std::string_view keyword) {
    if (keyword.empty() || line.size() < keyword.size()) return false;
    const std::size_t lastStart = line.size() - keyword.size();
    for (std::size_t start = 0; start <= lastStart; ++start) {
        std::size_t i = 0;
        while (i < keyword.size() && keywordCounterpart(line[start + i]) == keyword[i]) ++i;
        if (i == keyword.size()) return true;
    }
    return false;
}

std::size_t search(std::string_view line, std::string_view sought) {
    if (line.empty()) return 0;
    const std::size_t found = line.find(sought);
    return found == std::string_view::npos ? 0 : found + 1;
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
