#pragma once

// How a normalised DOS path reaches a POSIX file tree: drive C: is the root
// directory, its current directory the working directory, and a name is
// found one component at a time, ignoring case, on a host whose names keep
// their case. The in-memory file system of the tests finds its names by the
// same rules.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolmar::host {

// The only drive there is; it stands for the root directory.
inline constexpr char posixDrive = 'C';

// The name with a-z made A-Z; every other byte as it is.
std::string upperCaseAscii(std::string_view name);

// The entry that the component names: one whose upper-case form equals it,
// the exact spelling first, else the first in byte order. nullopt if none.
std::optional<std::string> pickEntry(std::string_view component, const std::vector<std::string>& entries);

// "/home/ann" as {"home", "ann"}.
std::vector<std::string> hostComponents(std::string_view hostPath);

// "\\SERVER\..." or "//SERVER/...": there is no network on this host.
bool isNetworkPath(std::string_view fullPath);

// "C:\DIR\NAME.EXT" as components below the root; a trailing separator
// stays as an empty last component. Where the path runs through the working
// directory, its own spelling is put back, so that a folder beside it that
// differs only in case (proj and PROJ) is never taken in its place.
std::vector<std::string> componentsBelowRoot(std::string_view fullPath, std::string_view workingDirectory);

}  // namespace tolmar::host
