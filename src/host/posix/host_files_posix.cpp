#include "host/host_files.h"
#include "host/posix/posix_file_system.h"

namespace tolmar::host {

std::unique_ptr<FileSystem> openHostFileSystem() {
    return std::make_unique<PosixFileSystem>();
}

}  // namespace tolmar::host
