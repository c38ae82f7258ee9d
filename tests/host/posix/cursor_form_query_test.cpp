/*
 * Feeds takeCursorFormReplies what a terminal might send, with keys among the replies, and checks
 * its result, the form it stores and the bytes it leaves in the string, which it edits in place.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/posix/cursor_form_query.h"

namespace tolmar::host {
namespace {

TEST(CursorFormQuery, RepliesAreTakenOutAndKeysAroundThemStay) {
    struct Case {
        std::string read;
        bool answered;
        std::optional<int> form;
        std::string keysLeft;
    };
    // The result turns true only with the reply that ends in c. The form's own reply alone gives 4
    // but still false, and half a reply stays in the bytes untouched.
    const Case cases[] = {
        {"\x1bP1$r4 q\x1b\\\x1b[?62;22c", true, 4, ""},
        {"ab\r\x1bP1$r2 q\x1b\\x\x1b[?1;2cy", true, 2, "ab\rxy"},
        {"\x1bP0$r3 q\x1b\\\x1b[?6c", true, 3, ""},        // the flag some terminals send
        {"\x1bP0$r\x1b\\\x1b[?6c", true, std::nullopt, ""},  // cannot tell
        {"\x1b[?64;1c", true, std::nullopt, ""},           // no DECRQSS at all
        {"\x1bP1$r4 q", false, std::nullopt, "\x1bP1$r4 q"},  // not all here yet
        {"\x1bP1$r4 q\x1b\\", false, 4, ""},
        {"\x1bP" "a\x1b[A", false, std::nullopt, "\x1bP" "a\x1b[A"},  // Alt-P and keys
    };
    for (const Case& c : cases) {
        std::string bytes = c.read;
        std::optional<int> form;
        EXPECT_EQ(takeCursorFormReplies(bytes, form), c.answered) << c.read.substr(1);
        EXPECT_EQ(form, c.form) << c.read.substr(1);
        EXPECT_EQ(bytes, c.keysLeft) << c.read.substr(1);
    }
}

}  // namespace
}  // namespace tolmar::host
