#pragma once

// The host's drives and files, as the text file layer needs them. A backend
// lives in a folder of its own (posix/, windows/); tests put a fake in its
// place that fails on demand.
//
// Names above this interface are DOS names; the host finds them on its own
// file system and hands back names of its own for them. Every failure is
// raised as FileError carrying a portable fault; the text file layer turns
// the fault into an error number.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
    timedOut,         // a device gave nothing within its time (a serial port that does not answer)
    outOfMemory,      // the host had no memory for the call
    nameRefused,      // the host refuses the name itself (a character it does not allow, too long)
    other,            // anything else
};

class FileError {
public:
    explicit FileError(FileFault fault) : fault_(fault) {}
    FileFault fault() const { return fault_; }

private:
    FileFault fault_;
};

// Two opened files are the same host file when their identities are equal.
// Each backend fills it its own way (POSIX: device and inode number;
// Windows: volume serial number and file index). An identity the host could
// not tell is unknown and equals none, not even another unknown one.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool known = false;
    bool operator==(const FileIdentity& other) const {
        return known && other.known && volume == other.volume && file == other.file;
    }
};

// A file the host has open. Only the backend that gave it knows what the
// value stands for (a descriptor, a handle of the system, a number of a fake).
struct FileHandle {
    std::uintptr_t value = 0;
    auto operator<=>(const FileHandle&) const = default;
};

struct OpenedFile {
    FileHandle handle;
    FileIdentity identity;
    bool characterDevice = false;  // read and written one byte at a time
};

struct Resolution {
    // The host's own name for the file, only to be handed back to it.
    std::string hostPath;
    bool exists = false;  // the file (or, for a path ending in a separator, the directory) was found
};

// The drives of a DOS machine as the host offers them. Drive letters are
// upper case, 'A' to 'Z'. Any of these may raise FileError.
class Drives {
public:
    virtual ~Drives() = default;
    virtual char currentDrive() = 0;
    virtual bool hasDrive(char drive) = 0;
    // The current directory of an existing drive: the names of the
    // directories from the drive's root down, as the host spells them;
    // empty at the root.
    virtual std::vector<std::string> currentDirectory(char drive) = 0;
};

// What stands at a host path, links followed.
struct HostEntry {
    enum class Kind {
        none,       // nothing
        file,       // a regular file
        directory,
        other,      // a device or a pipe: written where it is, never replaced
    };
    Kind kind = Kind::none;
    FileIdentity identity;  // of what stands there
};

enum class StandardStream { input, output };

class FileSystem : public Drives {
public:
    // Finds a normalised full path ("C:\DIR\NAME.EXT", upper case) on the
    // host, the way the host's own names are matched to it. A path ending in
    // a separator names a directory. A directory on the way that cannot be
    // found raises pathNotFound; a missing last component is no failure. A
    // network path ("\\\\SERVER\\...") on a host without one raises
    // pathNotFound too.
    virtual Resolution find(std::string_view fullPath) = 0;

    // Opens an existing file for reading only or writing only, without
    // changing it. Others may read it meanwhile; a host with share modes
    // (Windows) shares a file opened for writing with no other writer, which
    // is its lockForWriting. A directory is refused.
    virtual OpenedFile openRead(const std::string& hostPath) = 0;
    virtual OpenedFile openWrite(const std::string& hostPath) = 0;
    // Creates an empty file and opens it for writing, in one step, where no
    // file or link of that name exists. Gives nothing where one has come
    // since the look-up, which is then never followed: the caller looks it
    // up again and opens it as one that was there.
    virtual std::optional<OpenedFile> create(const std::string& hostPath) = 0;
    // Opens serial port number (1 for COM1) for reading; a port the host
    // does not have raises noSuchUnit.
    virtual OpenedFile openSerialPort(int number) = 0;

    // Reads up to size bytes; 0 means the end of the file.
    virtual std::size_t read(FileHandle handle, std::uint8_t* buffer, std::size_t size) = 0;
    // Writes size bytes; a result below size means the medium took no more.
    virtual std::size_t write(FileHandle handle, const std::uint8_t* data, std::size_t size) = 0;
    // Cuts the file to length 0 and goes back to its start.
    virtual void truncate(FileHandle handle) = 0;
    // Holds a file opened for writing against every other writer that asks
    // the same, until the handle is closed: one run at a time per output. A
    // file that another process holds so raises sharingConflict. Where the
    // file system keeps no locks, nothing is held and nothing is raised.
    virtual void lockForWriting(FileHandle handle) = 0;
    // Releases the handle, also when it raises.
    virtual void close(FileHandle handle) = 0;

    // For a file named on the command line: host paths as the host spells
    // them (any name it allows), not DOS names.
    //
    // Standard input or output as an open file; closing it leaves the
    // stream open.
    virtual OpenedFile openStandardStream(StandardStream stream) = 0;
    // The host path of name in the folder of hostPath (in the current folder
    // where hostPath names none). An entry there that is name, ignoring case
    // as DOS names are found, is taken in its own spelling.
    virtual std::string pathBeside(const std::string& hostPath, std::string_view name) = 0;
    // What stands at hostPath; a folder on the way that is missing raises
    // pathNotFound.
    virtual HostEntry inspect(const std::string& hostPath) = 0;
    // Creates a new empty file beside hostPath under a name no file has,
    // opened for writing only; its path goes to createdPath.
    virtual OpenedFile createBeside(const std::string& hostPath, std::string& createdPath) = 0;
    // Puts the file at fromPath in the place of whatever is at toPath, in
    // one step: a reader finds the one or the other, never a part.
    virtual void replace(const std::string& fromPath, const std::string& toPath) = 0;
    virtual void remove(const std::string& hostPath) = 0;
};

}  // namespace tolmar::host
