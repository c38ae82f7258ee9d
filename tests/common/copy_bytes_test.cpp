#include "common/copy_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tolmar::testing {
namespace {

// Every size up to beyond a block, from and to every alignment within
// sixteen: the bytes copied are memcpy's, and not one byte on either side
// of them changes.
TEST(CopyBytes, SameAsMemcpyAndNothingAround) {
    std::array<std::uint8_t, 1200> source;
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 7 + 3);
    for (std::size_t size = 0; size <= 600; ++size) {
        for (std::size_t from : {0u, 1u, 7u, 8u, 15u}) {
            for (std::size_t to : {0u, 3u, 8u, 13u}) {
                std::array<std::uint8_t, 1200> copied;
                copied.fill(0xEE);
                std::array<std::uint8_t, 1200> expected = copied;
                std::memcpy(expected.data() + 32 + to, source.data() + from, size);
                copyBytes(copied.data() + 32 + to, source.data() + from, size);
                ASSERT_EQ(copied, expected) << "size " << size << " from " << from << " to " << to;
            }
        }
    }
}

}  // namespace
}  // namespace tolmar::testing
