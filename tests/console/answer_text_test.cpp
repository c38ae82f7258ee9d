/*
 * Runs a table of typed lines through readAnswer: blanks around an unquoted answer go, quotes keep
 * blanks and commas, a closing quote may be left out, and a comma outside quotes or text behind
 * the closing quote gives nullopt.
 */
#include <gtest/gtest.h>

#include "console/answer_text.h"

namespace tolmar::console {
namespace {

TEST(AnswerTextTest, ReadsTheAnswerOutOfTheTypedLine) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"  name.scm  ", "name.scm"},
        {"", ""},
        {"    ", ""},
        {"a b", "a b"},
        {"a,b", std::nullopt},
        {"\"a,b\"", "a,b"},
        {"\"name", "name"},
        {"\"name\"x", std::nullopt},
        {"\"name\"  ", "name"},
        {"ab\"c", "ab\"c"},
        {"  \" a \"", " a "},
        {",", std::nullopt},
        {"\"\"", ""},
    };
    for (const auto& [typed, answer] : cases) EXPECT_EQ(readAnswer(typed), answer) << '[' << typed << ']';
}

}  // namespace
}  // namespace tolmar::console
