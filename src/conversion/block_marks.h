#pragma once

// The keyword starts of one block of the source: where LAYERCALL or
// REFPOINT begins in its upper-case form. Made once per block in one pass,
// so that the conversion's loop finds the lines for the rules by walking a
// short list, not by reading bytes again. Where its lines end is the file
// layer's (textfile::LineMarks).

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "textfile/line_marks.h"

namespace tolmar::conversion {

struct BlockMarks {
    static constexpr std::size_t capacity = textfile::LineMarks::capacity;
    // The marking reads this many bytes from the block's start whatever its
    // size; the bytes from the size on do not count.
    static constexpr std::size_t scanReach = capacity;
    // Keyword starts lie at least this far apart (the keywords are eight
    // bytes or more, and one overlaps another by one byte at most: the L
    // that ends and begins LAYERCALL), so a block holds this many at most.
    static constexpr std::size_t startDistance = 8;
    static constexpr std::size_t mostStarts = capacity / startDistance;
    // Behind the last start, where no place of a block lies.
    static constexpr std::uint16_t noStart = 0xFFFF;

    // Where a keyword starts and lies whole inside the block, in order in
    // the first count entries, and noStart behind them.
    std::array<std::uint16_t, mostStarts + 1> starts{noStart};
    std::size_t count = 0;

    // The list made one start at a time, as the plain marking makes it:
    // emptied, then each start added behind the ones before.
    void clear() {
        count = 0;
        starts[0] = noStart;
    }
    void add(std::size_t start) {
        starts[count++] = static_cast<std::uint16_t>(start);
        starts[count] = noStart;
    }
    friend bool operator==(const BlockMarks& a, const BlockMarks& b) {
        if (a.count != b.count) return false;
        for (std::size_t i = 0; i <= a.count; ++i)
            if (a.starts[i] != b.starts[i]) return false;
        return true;
    }
};

// The keyword starts of block[0, size), a start wherever keywordAt(at)
// holds, one place at a time: the reference the marking in steps is
// checked against. Refuses a start closer to the one before than
// BlockMarks::startDistance.
template <class KeywordAt>
inline void markKeywordsPlain(std::size_t size, BlockMarks& marks, KeywordAt&& keywordAt) {
    marks.clear();
    if (size > BlockMarks::capacity) size = BlockMarks::capacity;
    for (std::size_t i = 0; i < size; ++i) {
        if (!keywordAt(i)) continue;
        if (marks.count != 0 && i - marks.starts[marks.count - 1] < BlockMarks::startDistance)
            throw std::logic_error("keyword starts closer than BlockMarks::startDistance");
        marks.add(i);
    }
}

}  // namespace tolmar::conversion
