#include "conversion/block_marks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace tolmar::conversion {
namespace {

// The look-up over the bits against a walk over every place.
TEST(BlockMarks, LookUpAgreesWithAWalkOverTheBits) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        BlockMarks marks;
        for (std::size_t word = 0; word < BlockMarks::wordCount; ++word) {
            marks.keywordStarts[word] = random() % 3 == 0 ? (std::uint64_t{random()} << 32 | random()) & random() & random() : 0;
            if (marks.keywordStarts[word] != 0) marks.keywordStartWords |= 1u << word;
        }
        for (std::size_t from = 0; from <= BlockMarks::capacity; from += 1 + random() % 9) {
            for (std::size_t end = from; end <= BlockMarks::capacity; end += 1 + random() % 13) {
                std::size_t place = from;
                while (place < end && (marks.keywordStarts[place / 64] >> (place % 64) & 1) == 0) ++place;
                ASSERT_EQ(marks.firstKeywordStart(from, end), place) << from << " " << end;
            }
        }
    }
}

}  // namespace
}  // namespace tolmar::conversion
