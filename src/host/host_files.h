#pragma once

// The host's own file system, as the program entry makes it.

#include <memory>

#include "host/file_system.h"

namespace tolmar::host {

std::unique_ptr<FileSystem> openHostFileSystem();

}  // namespace tolmar::host
