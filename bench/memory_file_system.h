#pragma once

// A host file system held in memory, so that the microbenchmarks time the
// line layer and the rules rather than the kernel. Files written are only
// counted; reading serves the bytes given to addFile.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_system.h"

namespace tolmar::bench {

class MemoryFileSystem : public host::FileSystem {
public:
    // The working directory is /BENCH; a file name is looked up below it.
    void addFile(const std::string& name, std::string content);
    std::size_t bytesWritten() const { return bytesWritten_; }

    char currentDrive() override { return 'C'; }
    bool hasDrive(char drive) override { return drive == 'C'; }
    std::vector<std::string> currentDirectory(char) override { return {"BENCH"}; }
    host::Resolution find(std::string_view fullPath) override;
    host::OpenedFile openRead(const std::string& hostPath) override;
    host::OpenedFile openWrite(const std::string& hostPath) override;
    std::optional<host::OpenedFile> create(const std::string& hostPath) override;
    host::OpenedFile openSerialPort(int number) override;
    std::size_t read(host::FileHandle handle, std::uint8_t* buffer, std::size_t size) override;
    std::size_t write(host::FileHandle handle, const std::uint8_t* data, std::size_t size) override;
    void truncate(host::FileHandle handle) override;
    void lockForWriting(host::FileHandle) override {}
    void close(host::FileHandle handle) override;
    // The microbenchmarks name their files by DOS names only: host paths are refused.
    host::OpenedFile openStandardStream(host::StandardStream) override { throw refused(); }
    std::string pathBeside(const std::string&, std::string_view name) override { return std::string(name); }
    host::HostEntry inspect(const std::string&) override { throw refused(); }
    host::OpenedFile createBeside(const std::string&, std::string&) override { throw refused(); }
    void replace(const std::string&, const std::string&) override { throw refused(); }
    void remove(const std::string&) override { throw refused(); }

private:
    static host::FileError refused() { return host::FileError(host::FileFault::other); }
    struct File {
        std::string content;
        std::uint64_t inode = 0;
    };
    struct Open {
        File* file = nullptr;
        std::size_t position = 0;
    };
    host::OpenedFile open(const std::string& hostPath);

    std::map<std::string, File> files_;
    std::map<host::FileHandle, Open> open_;
    std::uintptr_t nextHandle_ = 3;
    std::uint64_t nextInode_ = 1;
    std::size_t bytesWritten_ = 0;
};

}  // namespace tolmar::bench
