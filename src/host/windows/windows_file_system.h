#pragma once

// The host's drives and files through the Win32 API. The drives are the real
// drive letters, each with its own current directory; names are found by
// the system itself, which ignores case and knows the short 8.3 aliases.

#include <windows.h>

#include <map>

#include "host/file_system.h"
#include "host/windows/windows_paths.h"

namespace tolmar::host {

// How long a serial port may keep a read waiting before it counts as not
// answering.
inline constexpr DWORD serialPortTimeoutMs = 5000;

class WindowsFileSystem final : public FileSystem {
public:
    WindowsFileSystem() = default;
    WindowsFileSystem(const WindowsFileSystem&) = delete;
    WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

    char currentDrive() override;
    bool hasDrive(char drive) override;
    std::vector<std::string> currentDirectory(char drive) override;
    Resolution find(std::string_view fullPath) override;
    OpenedFile openRead(const std::string& hostPath) override;
    OpenedFile openWrite(const std::string& hostPath) override;
    std::optional<OpenedFile> create(const std::string& hostPath) override;
    // COM1 and COM2 are the system's ports of those names.
    OpenedFile openSerialPort(int number) override;
    std::size_t read(FileHandle handle, std::uint8_t* buffer, std::size_t size) override;
    std::size_t write(FileHandle handle, const std::uint8_t* data, std::size_t size) override;
    void truncate(FileHandle handle) override;
    // The handles of the process's standard input and output; a close
    // leaves them open.
    OpenedFile openStandardStream(StandardStream stream) override;
    std::string pathBeside(const std::string& hostPath, std::string_view name) override;
    HostEntry inspect(const std::string& hostPath) override;
    // ".NAME.<pid>.<n>.tmp" beside it, made with CREATE_NEW.
    OpenedFile createBeside(const std::string& hostPath, std::string& createdPath) override;
    // MoveFileEx, replacing what is there.
    void replace(const std::string& fromPath, const std::string& toPath) override;
    void remove(const std::string& hostPath) override;
    void lockForWriting(FileHandle handle) override;
    void close(FileHandle handle) override;

    // A handle of this backend is a handle of the system.
    static FileHandle handleOf(HANDLE handle) { return FileHandle{reinterpret_cast<std::uintptr_t>(handle)}; }
    static HANDLE systemHandleOf(FileHandle handle) { return reinterpret_cast<HANDLE>(handle.value); }

private:
    // A serial port taken for the run: its own settings, given back at closing.
    struct SerialPort {
        DCB settings{};
        COMMTIMEOUTS timeouts{};
    };
    // The console as a source: where its lines stand, and whether its data has ended.
    struct ConsoleSource {
        bool lineStart = true;
        bool afterCr = false;
        bool ended = false;
    };
    std::size_t readConsole(HANDLE handle, ConsoleSource& source, std::uint8_t* buffer, std::size_t size);
    std::map<std::uintptr_t, ConsoleSource> consoleSources_;
    // A file opened for reading: the console and serial ports as such.
    OpenedFile readable(HANDLE handle);
    // Standard handles handed out, which a close leaves open.
    std::map<std::uintptr_t, bool> borrowed_;

    // Sets a serial port to 9600 8N1 raw with the timeout; false for a handle
    // that is no serial port.
    bool takeSerialPort(HANDLE handle, FileHandle file);

    // Ports whose reads end by the timeout: a read that gets nothing is a
    // port that did not answer, not the end of its data.
    std::map<std::uintptr_t, SerialPort> serialPorts_;
    // The current folder of each drive as currentDirectory last gave it.
    std::map<char, CurrentFolder> currentFolders_;
};

}  // namespace tolmar::host
