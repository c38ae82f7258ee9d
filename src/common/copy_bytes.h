#pragma once

// A short copy made inline, sixteen bytes a step. For the copies of a line's
// pieces where g++ otherwise expands memcpy into "rep movsq" (it does where
// it knows the size to be below a bound, as for a buffer of fixed size):
// that instruction takes some tens of cycles to start, more than such a
// copy of a line of 20 to 60 bytes takes whole.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tolmar {

namespace copy_detail {
// size bytes (from one to two Words) as two moves of a Word, one from
// either end.
template <class Word>
[[gnu::always_inline]] inline void fromBothEnds(unsigned char* out, const unsigned char* in, std::size_t size) {
    Word head, tail;
    std::memcpy(&head, in, sizeof head);
    std::memcpy(&tail, in + size - sizeof tail, sizeof tail);
    std::memcpy(out, &head, sizeof head);
    std::memcpy(out + size - sizeof tail, &tail, sizeof tail);
}
}  // namespace copy_detail

// size bytes from from to to; the two do not overlap. Sixteen bytes a step
// from the start, the last step ending at the last byte (overlapping the one
// before it); below sixteen, two moves of eight, four or one byte from
// either end, and one from the middle for three.
[[gnu::always_inline]] inline void copyBytes(void* to, const void* from, std::size_t size) {
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    if (size >= 16) {
        const std::size_t lastStep = size - 16;
        for (std::size_t at = 0; at < lastStep; at += 16) std::memcpy(out + at, in + at, 16);
        std::memcpy(out + lastStep, in + lastStep, 16);
    } else if (size >= 8) {
        copy_detail::fromBothEnds<std::uint64_t>(out, in, size);
    } else if (size >= 4) {
        copy_detail::fromBothEnds<std::uint32_t>(out, in, size);
    } else if (size != 0) {
        out[0] = in[0];
        out[size / 2] = in[size / 2];
        out[size - 1] = in[size - 1];
    }
}

}  // namespace tolmar
