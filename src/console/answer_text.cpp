/*
 * One index moves past what belongs to the answer, quoted or plain; if it stops short of the
 * line's end, the line is refused.
 */
#include "console/answer_text.h"

namespace tolmar::console {

std::optional<TextLine> readAnswer(std::string_view typed) {
    std::size_t i = 0;
    while (i < typed.size() && typed[i] == ' ') ++i;
    TextLine answer;
    if (i < typed.size() && typed[i] == '"') {
        const std::size_t close = typed.find('"', i + 1);
        // With no closing quote the rest counts whole, commas and end blanks included.
        if (close == std::string_view::npos) return TextLine(typed.substr(i + 1));
        answer = typed.substr(i + 1, close - i - 1);
        i = close + 1;
        while (i < typed.size() && typed[i] == ' ') ++i;
    } else {
        const std::size_t comma = typed.find(',', i);
        const std::size_t stop = comma == std::string_view::npos ? typed.size() : comma;
        std::size_t end = stop;
        while (end > i && typed[end - 1] == ' ') --end;
        answer = typed.substr(i, end - i);
        i = stop;
    }
    // "a," stops at its comma and is refused; an empty line gives an empty answer.
    if (i < typed.size()) return std::nullopt;
    return answer;
}

}  // namespace tolmar::console
