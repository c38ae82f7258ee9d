#pragma once

// The host's files through the POSIX C API.

#include "host/file_system.h"
#include "host/posix/dos_path_posix.h"

namespace tolmar::host {

class PosixFileSystem final : public FileSystem {
public:
    // Drive C: only; its current directory is the working directory.
    char currentDrive() override { return posixDrive; }
    bool hasDrive(char drive) override { return drive == posixDrive; }
    std::vector<std::string> currentDirectory(char drive) override;
    Resolution find(std::string_view fullPath) override;
    OpenedFile openRead(const std::string& hostPath) override;
    OpenedFile openWrite(const std::string& hostPath) override;
    void create(const std::string& hostPath) override;
    // COM1 and COM2 are /dev/ttyS0 and /dev/ttyS1.
    OpenedFile openSerialPort(int number) override;
    std::size_t read(FileHandle handle, std::uint8_t* buffer, std::size_t size) override;
    std::size_t write(FileHandle handle, const std::uint8_t* data, std::size_t size) override;
    void truncate(FileHandle handle) override;
    void close(FileHandle handle) override;

    // A handle of this backend is a file descriptor.
    static FileHandle handleOf(int fd) { return FileHandle{static_cast<std::uintptr_t>(fd)}; }
    static int descriptorOf(FileHandle handle) { return static_cast<int>(handle.value); }

private:
    std::string workingDirectory();
    Resolution resolve(const std::vector<std::string>& components);
};

}  // namespace tolmar::host
