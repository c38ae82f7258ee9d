// Standard input read as the answer where it is not the keyboard: Unix line
// ends and a UTF-8 byte-order mark at the start, as answer files are saved.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "host/redirected_input.h"

namespace tolmar::host {
namespace {

// The bytes the answer gets from the chunks read one after the other, each
// chunk taken up as far as it can be before the next is read.
std::string taken(const std::vector<std::string>& chunks) {
    RedirectedInput input;
    std::string bytes;
    for (const std::string& chunk : chunks) {
        EXPECT_FALSE(input.hasByte());
        input.add(chunk);
        while (input.hasByte()) bytes += static_cast<char>(input.take());
    }
    input.end();
    while (input.hasByte()) bytes += static_cast<char>(input.take());
    return bytes;
}

struct Case {
    std::vector<std::string> chunks;
    std::string answer;
};

void expectTaken(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(taken(c.chunks), c.answer) << ::testing::PrintToString(c.chunks);
    }
}

TEST(RedirectedInputTest, AByteOrderMarkAtTheVeryStartIsDropped) {
    expectTaken({
        {{"\xEF\xBB\xBFsee.scm\r\n"}, "see.scm\r\n"},
        {{"\xEF", "\xBB", "\xBFsee.scm\r"}, "see.scm\r"},
        {{"\xEF\xBB\xBF", "see.scm\r"}, "see.scm\r"},
        {{"\xEF\xBB\xBF"}, ""},
        // Only one mark, and only at the start.
        {{"\xEF\xBB\xBF\xEF\xBB\xBFx\r"}, "\xEF\xBB\xBFx\r"},
        {{"x\xEF\xBB\xBF\r"}, "x\xEF\xBB\xBF\r"},
        {{"x", "\xEF\xBB\xBF\r"}, "x\xEF\xBB\xBF\r"},
        // The start of a mark that does not go on is the answer's.
        {{"\xEF\xBB"}, "\xEF\xBB"},
        {{"\xEF", "\xBBx\r"}, "\xEF\xBBx\r"},
        {{"\xEFx\r"}, "\xEFx\r"},
        {{"\xBB\xBF\r"}, "\xBB\xBF\r"},
        {{}, ""},
    });
}

TEST(RedirectedInputTest, ALfOfItsOwnEndsTheAnswerAsCrDoes) {
    expectTaken({
        {{"see.scm\n"}, "see.scm\r"},
        {{"see.scm\r\n"}, "see.scm\r\n"},
        {{"see.scm\r", "\n"}, "see.scm\r\n"},
        {{"\n\n"}, "\r\r"},
        {{"a,b\nsee.scm\n"}, "a,b\rsee.scm\r"},
        {{"\xEF\xBB\xBF\n"}, "\r"},
        {{"\xEF\xBB\xBF", "see.scm\n"}, "see.scm\r"},
        {{"\n\r\n\r\r\n"}, "\r\r\n\r\r\n"},
    });
}

}  // namespace
}  // namespace tolmar::host
