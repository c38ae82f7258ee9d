/*
 * Holds wideLanesAvailable to the compiler builtin's AVX2 answer, in SSE2 builds only.
 */
#include <gtest/gtest.h>

#include "common/vector_lanes.h"

namespace tolmar {
namespace {

#if defined(__SSE2__)
TEST(VectorLanes, WideWhereTheCompilersOwnProbeFindsAvx2) {
    __builtin_cpu_init();
    // The builtin's int may be nonzero without being 1, hence != 0.
    EXPECT_EQ(wideLanesAvailable(), __builtin_cpu_supports("avx2") != 0);
}
#endif

}  // namespace
}  // namespace tolmar
