#pragma once

// The host's files through the Win32 API.

#include <windows.h>

#include <map>

#include "host/file_system.h"

namespace tolmar::host {

class WindowsFileSystem final : public FileSystem {
public:
    WindowsFileSystem() = default;
    ~WindowsFileSystem() override;
    WindowsFileSystem(const WindowsFileSystem&) = delete;
    WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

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
    struct Open {
        HANDLE handle;
        bool serialPort;
    };
    OpenedFile adopt(HANDLE handle, bool serialPort);
    Open& find(FileHandle handle);

    std::map<FileHandle, Open> open_;
    FileHandle next_ = 3;
};

}  // namespace tolmar::host
