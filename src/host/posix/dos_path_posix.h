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

// The component as the host spells its names: bytes 0x80-0xFF of code page
// 437 as the UTF-8 of their glyphs (0x81 as "ü"), the rest as they are.
std::string hostSpelling(std::string_view component);

// Whether a host name is the component, ignoring case: a-z and the letters
// code page 437 has in both cases (ü/Ü, ä/Ä, ö/Ö, é/É ...). The host name is
// read as UTF-8, a character for each byte 0x80-0xFF of the component; a
// name whose own bytes are code page 437 (copied from DOS as they were)
// matches too.
bool namesComponent(std::string_view entry, std::string_view component);

// The entry that the component names (namesComponent): the exact spelling
// first (hostSpelling, then the bytes as they are), else the first in byte
// order. nullopt if none.
std::optional<std::string> pickEntry(std::string_view component, const std::vector<std::string>& entries);

// "/home/ann" as {"home", "ann"}.
std::vector<std::string> hostComponents(std::string_view hostPath);

// "\\SERVER\..." or "//SERVER/...": there is no network on this host.
bool isNetworkPath(std::string_view fullPath);

// "C:\DIR\NAME.EXT" as components below the root; a trailing separator
// stays as an empty last component. Where the path runs through the working
// directory, its own names are put back whole, so that a folder beside it
// that differs only in case (proj and PROJ) is never taken in its place,
// nor one named by splitting a name that holds a backslash (a\b as a/b).
std::vector<std::string> componentsBelowRoot(std::string_view fullPath, std::string_view workingDirectory);

}  // namespace tolmar::host
