#pragma once

// The host's files, as the text file layer needs them. A real backend lives
// under posix/; tests put a fake in its place that fails on demand.
//
// Paths here are host paths ("/home/ann/OUTPUT.SCA"). Every failure is
// raised as FileError carrying a portable fault; the text file layer turns
// the fault into an error number.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tolmar::host {

// What went wrong, independent of the host's own error codes.
enum class FileFault {
    notFound,         // the file itself does not exist
    pathNotFound,     // a directory of the path does not exist or is no directory
    tooManyOpen,      // the process or the system has no file handle left
    sharingConflict,  // another program holds the file (lock, busy, text file busy)
    accessDenied,     // permission refused, or the name is a directory
    directoryFull,    // no room for another directory entry
    fullMedium,       // no space left (also quota, file too large)
    writeProtected,   // read-only medium
    notReady,         // no medium in the drive
    unknownMedium,    // a medium of a type the drive does not recognise
    writeFault,       // the device could not write
    noSuchUnit,       // the device behind the name does not exist
    deviceFailure,    // any other failure of the device
    ioError,          // the host reports an input/output error
    other,            // anything else
};

class FileError {
public:
    explicit FileError(FileFault fault) : fault_(fault) {}
    FileFault fault() const { return fault_; }

private:
    FileFault fault_;
};

// Two names reach the same host file when these are equal.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

using FileHandle = int;

struct OpenedFile {
    FileHandle handle = -1;
    FileIdentity identity;
    bool characterDevice = false;  // read and written one byte at a time
};

struct Resolution {
    std::string hostPath;  // as the host spells it; a missing last component as given
    bool exists = false;   // the last component was found
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The working directory as the host spells it, always absolute.
    virtual std::string workingDirectory() = 0;

    // Finds a path given as components below the root, ignoring case: each
    // component names the directory entry whose name, with a-z made upper
    // case, equals it; where several do, the exact spelling wins, else the
    // first in byte order. An empty last component stands for a trailing
    // separator: the path then names a directory. A directory on the way
    // that cannot be found raises pathNotFound.
    virtual Resolution resolve(const std::vector<std::string>& components) = 0;

    // Opens an existing file for reading only or writing only, without asking
    // for exclusive use and without changing it. A directory is refused.
    virtual OpenedFile openRead(const std::string& hostPath) = 0;
    virtual OpenedFile openWrite(const std::string& hostPath) = 0;
    // Creates an empty file where none exists and closes it again.
    virtual void create(const std::string& hostPath) = 0;

    // Reads up to size bytes; 0 means the end of the file.
    virtual std::size_t read(FileHandle handle, std::uint8_t* buffer, std::size_t size) = 0;
    // Writes size bytes; a result below size means the medium took no more.
    virtual std::size_t write(FileHandle handle, const std::uint8_t* data, std::size_t size) = 0;
    // Cuts the file to length 0 and goes back to its start.
    virtual void truncate(FileHandle handle) = 0;
    // Releases the handle, also when it raises.
    virtual void close(FileHandle handle) = 0;
};

}  // namespace tolmar::host
