#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/run_error.h"

namespace tolmar::failure {

// The bytes of the failure report for one run-time error: a line end, the
// error text, where it happened and a closing line end.
std::string failureReport(const RunError& error);

// The same bytes in a buffer of the caller's, for where no memory can be had.
using ReportBuffer = std::array<char, 160>;
std::string_view failureReport(const RunError& error, ReportBuffer& buffer);

}  // namespace tolmar::failure
