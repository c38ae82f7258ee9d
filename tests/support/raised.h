#pragma once

#include <functional>

#include "common/run_error.h"

namespace tolmar::testing {

// The number of the RunError that action raised, or 0 when it raised none.
inline int raised(const std::function<void()>& action) {
    try {
        action();
    } catch (const RunError& error) {
        return error.number();
    }
    return 0;
}

}  // namespace tolmar::testing
