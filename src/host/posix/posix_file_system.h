#pragma once

// The host's files through the POSIX C API.

#include <array>
#include <string>
#include <termios.h>
#include <vector>

#include "host/file_system.h"
#include "host/posix/dos_path_posix.h"

namespace tolmar::host {

// Where COM1 and COM2 are and how long a read waits for a byte before
// the port counts as not answering.
struct SerialPorts {
    std::array<std::string, 2> paths{"/dev/ttyS0", "/dev/ttyS1"};
    int timeoutMs = 5000;
};

class PosixFileSystem final : public FileSystem {
public:
    PosixFileSystem() = default;
    // For tests: ports elsewhere (a pseudo-terminal standing in for one),
    // a shorter time.
    explicit PosixFileSystem(SerialPorts serialPorts) : serialPorts_(std::move(serialPorts)) {}

    // Drive C: only; its current directory is the working directory.
    char currentDrive() override { return posixDrive; }
    bool hasDrive(char drive) override { return drive == posixDrive; }
    std::vector<std::string> currentDirectory(char drive) override;
    Resolution find(std::string_view fullPath) override;
    OpenedFile openRead(const std::string& hostPath) override;
    OpenedFile openWrite(const std::string& hostPath) override;
    std::optional<OpenedFile> create(const std::string& hostPath) override;
    // COM1 and COM2 are /dev/ttyS0 and /dev/ttyS1, taken at 9600 baud, 8
    // data bits, no parity, 1 stop bit, no flow control, raw; a port that
    // sends no byte for 5 seconds raises timedOut.
    OpenedFile openSerialPort(int number) override;
    std::size_t read(FileHandle handle, std::uint8_t* buffer, std::size_t size) override;
    std::size_t write(FileHandle handle, const std::uint8_t* data, std::size_t size) override;
    void truncate(FileHandle handle) override;
    // Descriptors 0 and 1; a close leaves them open.
    OpenedFile openStandardStream(StandardStream stream) override;
    std::string pathBeside(const std::string& hostPath, std::string_view name) override;
    HostEntry inspect(const std::string& hostPath) override;
    // ".NAME.<pid>.<n>.tmp" beside it, made with O_EXCL.
    OpenedFile createBeside(const std::string& hostPath, std::string& createdPath) override;
    void replace(const std::string& fromPath, const std::string& toPath) override;
    void remove(const std::string& hostPath) override;
    // flock: held by the open file, so that two opens conflict also within
    // one process.
    void lockForWriting(FileHandle handle) override;
    void close(FileHandle handle) override;

    // A handle of this backend is a file descriptor.
    static FileHandle handleOf(int fd) { return FileHandle{static_cast<std::uintptr_t>(fd)}; }
    static int descriptorOf(FileHandle handle) { return static_cast<int>(handle.value); }

private:
    // How an open file is used: regular files plainly; pipes and devices,
    // which can keep the program waiting, each read and write after a wait
    // until they are ready (a device is also opened without blocking); a
    // serial port also with a limit to that wait and its own settings given
    // back at closing.
    struct Use {
        bool waits = false;
        int timeoutMs = -1;
        bool restoreSettings = false;
        termios settings{};
    };

    std::string workingDirectory();
    Resolution resolve(const std::vector<std::string>& components);
    OpenedFile remember(const std::string& hostPath, int accessMode);
    Use& useOf(FileHandle handle);
    // read and write from their first call on, for a file that waits, or
    // after an interruption (write: with done bytes of data written).
    std::size_t readWaiting(FileHandle handle, std::uint8_t* buffer, std::size_t size);
    std::size_t writeFrom(FileHandle handle, const std::uint8_t* data, std::size_t size, std::size_t done);
    // The same for reading and writing, which run for every block and need
    // not make room for a descriptor the table does not hold (a plain file
    // opened before any that waits).
    const Use& useFor(FileHandle handle) const {
        static const Use plain;
        const auto index = static_cast<std::size_t>(descriptorOf(handle));
        return index < uses_.size() ? uses_[index] : plain;
    }

    SerialPorts serialPorts_;
    std::vector<Use> uses_;  // by descriptor
};

}  // namespace tolmar::host
