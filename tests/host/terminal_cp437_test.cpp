// Host names in UTF-8 as code page 437 bytes, for the screen.

#include <gtest/gtest.h>

#include <string>

#include "host/terminal_cp437.h"

namespace tolmar::host {
namespace {

TEST(Cp437FromUtf8, LettersCodePage437HasAndQuestionMarksForTheRest) {
    const struct {
        std::string utf8;
        std::string cp437;
    } cases[] = {
        {"C:\\Szenerie\\EDAM.SCM", "C:\\Szenerie\\EDAM.SCM"},
        {"M\xc3\xbcll \xc3\x84rger \xc3\x9f", "M\x81ll \x8Erger \xE1"},  // ü Ä ß
        {"Preis\xe2\x82\xac", "Preis?"},                                // € is no glyph of it
        {"\xe6\x97\xa5\xe6\x9c\xac", "??"},                             // two characters, two marks
        {"\xf0\x9f\x98\x80x", "?x"},                                    // a four-byte character
        {"a\xc3", "a?"},                                                // cut short
        {"\xc0\xaf", "??"},                                             // an overlong form, byte by byte
        {"\xff" "b", "?b"},
        {"\xe2\x94\x80", "\xC4"},                                       // a box line
    };
    for (const auto& c : cases) EXPECT_EQ(cp437FromUtf8(c.utf8), c.cp437) << c.utf8;
}

}  // namespace
}  // namespace tolmar::host
