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

private:
    OpenedFile remember(const std::string& hostPath, int accessMode);
    // Whether the file can keep the program waiting (a pipe, a device):
    // then it is used without blocking, each read and write after a wait.
    bool waits(FileHandle handle) const;

    std::vector<bool> waits_;  // by handle
};

}  // namespace tolmar::host
