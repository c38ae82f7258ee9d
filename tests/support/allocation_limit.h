#pragma once

// Memory that runs out on demand, for the paths that handle it. While an
// AllocationLimit lives, allocations through operator new of at least
// `size` bytes are refused with std::bad_alloc: the first `spared` of them
// are let through, then the next `refusals` fail. The whole test program's
// operator new goes through this; without a limit it only counts.

#include <cstddef>

namespace tolmar::testing {

class AllocationLimit {
public:
    AllocationLimit(std::size_t size, int spared, int refusals);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

    // How many allocations were refused so far.
    int refused() const;
};

}  // namespace tolmar::testing
