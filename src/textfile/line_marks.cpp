#include "textfile/line_marks.h"

namespace tolmar::textfile {

#if defined(__SSE2__)
namespace {

// For the lookup of the special bytes by their low four bits: NUL, LF and
// CR at theirs, elsewhere a byte from 0x80 with those low bits, which no
// byte looking it up equals (a byte from 0x80 looks up 0), in both halves
// of 32 bytes.
constexpr std::array<std::uint8_t, 32> specialLookUpRow = [] {
    std::array<std::uint8_t, 32> row{};
    for (unsigned i = 0; i < row.size(); ++i) {
        const unsigned low = i % 16;
        row[i] = static_cast<std::uint8_t>(low == nul || low == lf || low == cr ? low : 0x80 | low);
    }
    return row;
}();

// Each step of width bytes compared whole, the top bits of its comparisons
// gathered into one bit each: the special bytes, and the CRs with a LF
// behind them (the step one byte further on). whole: the block is 512 bytes.
template <std::size_t width, bool whole>
[[gnu::always_inline]] inline void markLinesIn(const std::uint8_t* block, std::size_t size, LineMarks& marks) {
    using Chars = typename Lanes<width>::Chars;
    std::uint64_t crBelow = 0;  // the top CR of a CR LF of the word before
    Chars specialRow;
    if constexpr (width == 32) std::memcpy(&specialRow, specialLookUpRow.data(), sizeof specialRow);
    for (std::size_t word = 0; word < LineMarks::wordCount; ++word) {
        std::uint64_t specials = 0, pairCrs = 0;
        for (unsigned part = 0; part < 64 / width; ++part) {
            const std::uint8_t* at = block + word * 64 + width * part;
            Chars here;
            Chars next;
            std::memcpy(&here, at, sizeof here);
            std::memcpy(&next, at + 1, sizeof next);
            const Chars isCr = here == static_cast<char>(cr);
            Chars special;
            if constexpr (width == 32) {
                // Each byte looked up by its low four bits in a row that
                // holds NUL, LF and CR at theirs: one lookup and compare,
                // and 0x1A, which shares LF's low bits, apart.
                Chars looked;
                Lanes<width>::lookUp(specialRow, here, looked);
                special = (here == looked) | (here == static_cast<char>(ctrlZ));
            } else {
                special = isCr | (here == static_cast<char>(lf)) | (here == static_cast<char>(nul)) |
                          (here == static_cast<char>(ctrlZ));
            }
            const unsigned shift = width * part;
            specials |= Lanes<width>::bits(special) << shift;
            pairCrs |= Lanes<width>::bits(isCr & (next == static_cast<char>(lf))) << shift;
        }
        if constexpr (!whole) {
            // Nothing from the size on counts; a CR as the last byte has no LF.
            specials &= bitsBefore(size, word);
            pairCrs &= bitsBefore(size - 1, word);
        }
        const std::uint64_t ends = pairCrs << 1 | crBelow;
        crBelow = pairCrs >> 63;
        marks.lineEnds[word] = ends;
        marks.oddBytes[word] = specials & ~(pairCrs | ends);
    }
    // The block's last byte has no LF behind it: a CR there was paired with
    // the byte behind the block above, and is odd (the LF's bit fell off
    // the top).
    if constexpr (whole) marks.oddBytes[LineMarks::wordCount - 1] |= crBelow << 63;
}

template <std::size_t width>
[[gnu::always_inline]] inline void markLinesWith(const std::uint8_t* block, std::size_t size, LineMarks& marks) {
    if (size >= LineMarks::capacity) {
        markLinesIn<width, true>(block, size, marks);
    } else if (size != 0) {
        markLinesIn<width, false>(block, size, marks);
    } else {
        marks = LineMarks{};
    }
}

}  // namespace

void markLines16(const std::uint8_t* block, std::size_t size, LineMarks& marks) {
    markLinesWith<16>(block, size, marks);
}

[[gnu::target("avx2"), gnu::flatten]] void markLines32(const std::uint8_t* block, std::size_t size,
                                                       LineMarks& marks) {
    markLinesWith<32>(block, size, marks);
}

LineMarking widestLineMarking() { return wideLanesAvailable() ? markLines32 : markLines16; }
#else
// Without SSE2 every width is one byte a step.
void markLines16(const std::uint8_t* block, std::size_t size, LineMarks& marks) {
    markLinesPlain(block, size, marks);
}
void markLines32(const std::uint8_t* block, std::size_t size, LineMarks& marks) {
    markLinesPlain(block, size, marks);
}
LineMarking widestLineMarking() { return markLines16; }
#endif

}  // namespace tolmar::textfile
