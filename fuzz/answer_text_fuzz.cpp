// The answer read out of a typed line, against a model of its rules: blanks
// at the start skipped; a quoted answer up to the next quote (or the end)
// as it stands, with only blanks allowed after it; an unquoted one up to the
// first comma with its trailing blanks removed, and nothing after it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/answer_text.h"
#include "fuzz_check.h"

using tolmar::TextLine;

namespace {

std::optional<TextLine> modelOf(std::string_view line) {
    std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return TextLine{};
    std::string_view rest = line.substr(start);
    if (rest.front() == '"') {
        rest.remove_prefix(1);
        const std::size_t close = rest.find('"');
        if (close == std::string_view::npos) return TextLine(rest);
        const std::string_view after = rest.substr(close + 1);
        if (after.find_first_not_of(' ') != std::string_view::npos) return std::nullopt;
        return TextLine(rest.substr(0, close));
    }
    if (rest.find(',') != std::string_view::npos) return std::nullopt;
    return TextLine(rest.substr(0, rest.find_last_not_of(' ') + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The line editor never holds more than 255 bytes; longer lines still must not break it.
    const std::string_view typed(reinterpret_cast<const char*>(data), size);
    const std::optional<TextLine> answer = tolmar::console::readAnswer(typed);
    const std::optional<TextLine> expected = modelOf(typed);
    FUZZ_CHECK(answer.has_value() == expected.has_value());
    if (!answer) return 0;
    FUZZ_CHECK(*answer == *expected);
    FUZZ_CHECK(typed.find(*answer) != std::string_view::npos);
    return 0;
}
