/*
 * Replaces the program's operator new and delete so that a test can make chosen allocations fail.
 * The constructor of AllocationLimit fills one record shared by the whole program, and the
 * replaced new asks refuse() about each size before it takes memory. As there is one record, a
 * second limit overwrites the first, so keep one alive at a time.
 */
#include "support/allocation_limit.h"

#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <malloc.h>
#endif

namespace tolmar::testing {
namespace {

struct Limit {
    bool active = false;
    std::size_t size = 0;
    int spared = 0;
    int refusals = 0;
    int refused = 0;
};

Limit limit;

// Size is tested first, so smaller requests use up neither count. With size 100, spared 1 and
// refusals 2, requests of 50, 100, 200, 100 and 100 bytes pass, pass, fail, fail and pass.
bool refuse(std::size_t size) {
    if (!limit.active || size < limit.size) return false;
    if (limit.spared > 0) {
        --limit.spared;
        return false;
    }
    if (limit.refused >= limit.refusals) return false;
    ++limit.refused;
    return true;
}

void* allocate(std::size_t size) {
    if (refuse(size)) throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhausted memory, so an empty request takes
    // one byte.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

// For a type aligned beyond what malloc gives (a file's entry, whose block
// buffer starts a cache line).
void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    if (refuse(size)) throw std::bad_alloc();
    const auto align = static_cast<std::size_t>(alignment);
#if defined(_WIN32)
    void* memory = _aligned_malloc(size == 0 ? 1 : size, align);
#else
    // The size is rounded up to a multiple of the alignment: 100 bytes at 64 become 128.
    void* memory = std::aligned_alloc(align, (size + align - 1) / align * align);
#endif
    if (memory != nullptr) return memory;
    throw std::bad_alloc();
}

void freeAligned(void* memory) {
#if defined(_WIN32)
    // Memory from _aligned_malloc must not go to free().
    _aligned_free(memory);
#else
    std::free(memory);
#endif
}

}  // namespace

AllocationLimit::AllocationLimit(std::size_t size, int spared, int refusals) {
    limit = Limit{true, size, spared, refusals, 0};
}

// The counts stay as they are until the next limit overwrites them.
AllocationLimit::~AllocationLimit() { limit.active = false; }

int AllocationLimit::refused() const { return limit.refused; }

}  // namespace tolmar::testing

// The replacements; the forms not named here (nothrow, arrays of aligned
// types) keep the library's, which call these or do not meet the code under
// test.
void* operator new(std::size_t size) { return tolmar::testing::allocate(size); }
void* operator new[](std::size_t size) { return tolmar::testing::allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return tolmar::testing::allocateAligned(size, alignment);
}
void operator delete(void* memory, std::align_val_t) noexcept { tolmar::testing::freeAligned(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { tolmar::testing::freeAligned(memory); }
