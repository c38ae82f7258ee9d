#include <csignal>

#include "host/host_files.h"
#include "host/posix/descriptor_io.h"
#include "host/posix/posix_file_system.h"

namespace tolmar::host {

std::unique_ptr<FileSystem> openHostFileSystem() {
    // Past a file-size limit a write must fail like one on a full medium, so
    // that it is reported and what was written stays; the signal would end
    // the process with the last block of output lost.
    std::signal(SIGXFSZ, SIG_IGN);
    claimStandardDescriptors();
    return std::make_unique<PosixFileSystem>();
}

std::vector<std::string> programArguments(int argc, const char* const argv[]) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

}  // namespace tolmar::host
