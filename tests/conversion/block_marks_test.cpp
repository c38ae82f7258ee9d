#include "conversion/block_marks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <stdexcept>

namespace tolmar::conversion {
namespace {

// The look-up over the list of starts against a walk over every place.
TEST(BlockMarks, LookUpAgreesWithAWalkOverThePlaces) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        BlockMarks marks;
        marks.clear();
        std::array<bool, BlockMarks::capacity> isStart{};
        for (std::size_t at = random() % 40; at < BlockMarks::capacity; at += BlockMarks::startDistance + random() % 90) {
            marks.add(at);
            isStart[at] = true;
        }
        for (std::size_t from = 0; from <= BlockMarks::capacity; from += 1 + random() % 9) {
            for (std::size_t end = from; end <= BlockMarks::capacity; end += 1 + random() % 13) {
                std::size_t place = from;
                while (place < end && !isStart[place]) ++place;
                ASSERT_EQ(marks.firstKeywordStart(from, end), place) << from << " " << end;
            }
        }
    }
}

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
