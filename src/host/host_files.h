#pragma once

// The host's own file system, as the program entry makes it.

#include <memory>
#include <string>
#include <vector>

#include "host/file_system.h"

namespace tolmar::host {

std::unique_ptr<FileSystem> openHostFileSystem();

// The program's arguments after its name, as the file system takes host
// paths: POSIX the bytes of argv; Windows the system's own UTF-16 command
// line as UTF-8, so that a name outside the ANSI code page stays whole.
std::vector<std::string> programArguments(int argc, const char* const argv[]);

}  // namespace tolmar::host
