#pragma once

// The rule by which a component of a normalised path picks a directory
// entry on a host whose names keep their case.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolmar::host {

// The name with a-z made A-Z; every other byte as it is.
std::string upperCaseAscii(std::string_view name);

// The entry that the component names: one whose upper-case form equals it,
// the exact spelling first, else the first in byte order. nullopt if none.
std::optional<std::string> pickEntry(std::string_view component,
                                     const std::vector<std::string>& entries);

}  // namespace tolmar::host
