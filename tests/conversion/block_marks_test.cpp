#include "conversion/block_marks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>

namespace tolmar::conversion {
namespace {

// The plain marking takes a start at every place that holds one, up to the
// most a block can hold, and refuses starts closer than the keywords allow.
TEST(BlockMarks, PlainMarkingListsEveryStart) {
    BlockMarks marks;
    markKeywordsPlain(BlockMarks::capacity, marks, [](std::size_t at) { return at % BlockMarks::startDistance == 0; });
    ASSERT_EQ(marks.count, BlockMarks::mostStarts);
    EXPECT_EQ(marks.starts[BlockMarks::mostStarts - 1], BlockMarks::capacity - BlockMarks::startDistance);
    EXPECT_EQ(marks.starts[BlockMarks::mostStarts], BlockMarks::noStart);
    EXPECT_THROW(markKeywordsPlain(20, marks, [](std::size_t at) { return at == 3 || at == 9; }), std::logic_error);
}

}  // namespace
}  // namespace tolmar::conversion
