#pragma once

// Drives for normalising names without a file system: C: alone, as on a
// POSIX host, its current directory given as a host path ("/home/ann").

#include <string>
#include <string_view>
#include <vector>

#include "host/file_system.h"
#include "host/posix/dos_path_posix.h"

namespace tolmar::testing {

class OneDrive final : public host::Drives {
public:
    explicit OneDrive(std::string_view hostDirectory) : directory_(host::hostComponents(hostDirectory)) {}
    char currentDrive() override { return 'C'; }
    bool hasDrive(char drive) override { return drive == 'C'; }
    std::vector<std::string> currentDirectory(char) override { return directory_; }

private:
    std::vector<std::string> directory_;
};

}  // namespace tolmar::testing
