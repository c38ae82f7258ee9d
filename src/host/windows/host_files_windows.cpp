#include "host/host_files.h"
#include "host/windows/windows_file_system.h"

namespace tolmar::host {

std::unique_ptr<FileSystem> openHostFileSystem() {
    // No message box of the system for a drive without a medium: the open
    // fails, and the run reports it.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    return std::make_unique<WindowsFileSystem>();
}

}  // namespace tolmar::host
