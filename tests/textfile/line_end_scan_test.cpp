#include "textfile/line_end_scan.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace tolmar::textfile {
namespace {

TEST(LineEndScan, OnlyNulLfCrAndCtrlZStopTheScan) {
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        const bool special = byte == 0x00 || byte == 0x0A || byte == 0x0D || byte == 0x1A;
        // The byte alone, and behind 40 plain bytes so that every width of
        // the scan passes over it.
        std::vector<std::uint8_t> bytes(41, 'a');
        bytes.back() = byte;
        for (const std::size_t start : {std::size_t{40}, std::size_t{0}}) {
            const std::uint8_t* found = findSpecial(bytes.data() + start, bytes.data() + bytes.size());
            EXPECT_EQ(found, special ? bytes.data() + 40 : bytes.data() + bytes.size()) << "byte " << value;
        }
    }
}

// Every start and end around one or two special bytes, among plain bytes of
// both halves of the code page (the word scan treats bytes from 0x80 apart).
TEST(LineEndScan, AgreesWithTheByteByByteScan) {
    constexpr std::size_t size = 70;
    for (const std::uint8_t plain : {std::uint8_t{'x'}, std::uint8_t{0x20}, std::uint8_t{0x9A}, std::uint8_t{0xFF},
                                     std::uint8_t{0x1F}, std::uint8_t{0x80}}) {
        for (const std::uint8_t special : {nul, lf, cr, ctrlZ}) {
            for (std::size_t at = 0; at <= size; ++at) {
                std::vector<std::uint8_t> bytes(size, plain);
                if (at < size) bytes[at] = special;
                if (at + 3 < size) bytes[at + 3] = cr;
                const std::uint8_t* base = bytes.data();
                for (std::size_t begin = 0; begin <= size; ++begin) {
                    for (std::size_t end = begin; end <= size; ++end) {
                        ASSERT_EQ(findSpecial(base + begin, base + end), findSpecialPlain(base + begin, base + end))
                            << "plain " << int(plain) << " special " << int(special) << " at " << at << " in ["
                            << begin << ", " << end << ")";
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace tolmar::textfile
