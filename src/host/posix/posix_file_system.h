#pragma once

// The host's files through the POSIX C API.

#include "host/file_system.h"

namespace tolmar::host {

class PosixFileSystem final : public FileSystem {
public:
    std::string workingDirectory() override;
    Resolution resolve(const std::vector<std::string>& components) override;
    OpenedFile openRead(const std::string& hostPath) override;
    OpenedFile openWrite(const std::string& hostPath) override;
    void create(const std::string& hostPath) override;
    std::size_t read(FileHandle handle, std::uint8_t* buffer, std::size_t size) override;
    std::size_t write(FileHandle handle, const std::uint8_t* data, std::size_t size) override;
    void truncate(FileHandle handle) override;
    void close(FileHandle handle) override;
};

}  // namespace tolmar::host
