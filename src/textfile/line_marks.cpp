#include "textfile/line_marks.h"

namespace tolmar::textfile {

#if defined(__SSE2__)
namespace {

// No marks beside the line marks.
struct NoOtherMarks {
    template <class Chars>
    [[gnu::always_inline]] std::uint64_t step(const Chars&) const {
        return 0;
    }
    void word(std::size_t, std::uint64_t) const {}
};

}  // namespace

void markLines16(const std::uint8_t* block, std::size_t size, LineMarks& marks) {
    NoOtherMarks none;
    markLinesAnd<16>(block, size, marks, none);
}

[[gnu::target("avx2"), gnu::flatten]] void markLines32(const std::uint8_t* block, std::size_t size,
                                                       LineMarks& marks) {
    NoOtherMarks none;
    markLinesAnd<32>(block, size, marks, none);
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
