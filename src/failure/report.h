#pragma once

#include <string>

#include "common/run_error.h"

namespace tolmar::failure {

// The bytes of the failure report for one run-time error: a line end, the
// error text, where it happened and a closing line end.
std::string failureReport(const RunError& error);

}  // namespace tolmar::failure
