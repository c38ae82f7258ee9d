#include "support/allocation_limit.h"

#include <cstdlib>
#include <new>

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
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

}  // namespace

AllocationLimit::AllocationLimit(std::size_t size, int spared, int refusals) {
    limit = Limit{true, size, spared, refusals, 0};
}

AllocationLimit::~AllocationLimit() { limit.active = false; }

int AllocationLimit::refused() const { return limit.refused; }

}  // namespace tolmar::testing

// The replacements; the forms not named here (nothrow, aligned) keep the
// library's, which call these or do not meet the code under test.
void* operator new(std::size_t size) { return tolmar::testing::allocate(size); }
void* operator new[](std::size_t size) { return tolmar::testing::allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
