#include "host/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/posix/descriptor_io.h"
#include "host/posix/posix_file_errors.h"
#include "host/posix/waiting.h"
#include "host/termination.h"

namespace tolmar::host {

namespace {

[[noreturn]] void raiseErrno(int errorCode) {
    throw FileError(faultFromErrno(errorCode));
}

// A directory on the way is missing: that is never the file's own absence.
[[noreturn]] void raiseDirectoryErrno(int errorCode) {
    if (errorCode == ENOENT || errorCode == ENOTDIR) throw FileError(FileFault::pathNotFound);
    raiseErrno(errorCode);
}

std::vector<std::string> listDirectory(const std::string& path) {
    DIR* dir = retryInterrupted([&] { return ::opendir(path.c_str()); });
    if (dir == nullptr) raiseDirectoryErrno(errno);
    std::vector<std::string> names;
    for (;;) {
        // The end of the entries leaves errno as it was; a failure sets it.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::closedir(dir);
            if (error != 0) raiseErrno(error);
            return names;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
}

// What the table needs to know of a file just opened; the descriptor is
// closed again where it cannot be told.
OpenedFile describe(int fd) {
    struct stat opened {};
    if (retryInterrupted([&] { return ::fstat(fd, &opened); }) != 0) {
        const int error = errno;
        ::close(fd);
        raiseErrno(error);
    }
    OpenedFile file;
    file.handle = PosixFileSystem::handleOf(fd);
    file.identity = {static_cast<std::uint64_t>(opened.st_dev), static_cast<std::uint64_t>(opened.st_ino), true};
    file.characterDevice = S_ISCHR(opened.st_mode);
    return file;
}

// The folder part of a host path, with its slash; empty for a name alone.
std::string_view folderOf(std::string_view hostPath) {
    const std::size_t slash = hostPath.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : hostPath.substr(0, slash + 1);
}

// A pipe or a device can keep the program waiting where a termination
// signal could not reach it. Such a file is read and written only after a
// wait until it is ready (waitUntilReady), a wait that the signal ends. A
// device is opened without blocking, as a serial line without carrier would
// block the open; so is a pipe to write to, whose open then fails (ENXIO)
// where nobody reads it, rather than waiting for a reader that no key can
// stop. A pipe's open for reading, which waits for its other end as it
// should, goes through openWaiting.
OpenedFile openWith(const std::string& hostPath, int accessMode, bool& waits) {
    struct stat before {};
    if (retryInterrupted([&] { return ::stat(hostPath.c_str(), &before); }) != 0) {
        const int error = errno;
        // A link to nothing: the name is taken, so no file can be made there.
        struct stat link {};
        if (error == ENOENT && accessMode == O_WRONLY &&
            retryInterrupted([&] { return ::lstat(hostPath.c_str(), &link); }) == 0)
            throw FileError(FileFault::accessDenied);
        raiseErrno(error);
    }
    if (S_ISDIR(before.st_mode)) throw FileError(FileFault::accessDenied);
    waits = !S_ISREG(before.st_mode);
    const bool waitsForOtherEnd = S_ISFIFO(before.st_mode) && accessMode == O_RDONLY;
    const bool nonBlocking = S_ISCHR(before.st_mode) || (S_ISFIFO(before.st_mode) && !waitsForOtherEnd);
    const int flags = accessMode | O_NOCTTY | O_CLOEXEC | (nonBlocking ? O_NONBLOCK : 0);
    const int fd = waitsForOtherEnd ? openWaiting(hostPath.c_str(), flags)
                                    : retryInterrupted([&] { return ::open(hostPath.c_str(), flags); });
    if (fd < 0) raiseErrno(errno);
    return describe(fd);
}

}  // namespace

std::string PosixFileSystem::workingDirectory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (retryInterrupted([&] { return ::getcwd(buffer.data(), buffer.size()); }) != nullptr) {
            buffer.resize(std::strlen(buffer.c_str()));
            // A folder the process cannot reach from the root (some systems
            // give "(unreachable)/..."): no DOS path leads to it.
            if (buffer.empty() || buffer.front() != '/') throw FileError(FileFault::pathNotFound);
            return buffer;
        }
        if (errno != ERANGE) raiseDirectoryErrno(errno);
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> PosixFileSystem::currentDirectory(char) { return hostComponents(workingDirectory()); }

Resolution PosixFileSystem::find(std::string_view fullPath) {
    if (isNetworkPath(fullPath)) throw FileError(FileFault::pathNotFound);
    return resolve(componentsBelowRoot(fullPath, workingDirectory()));
}

// Each component names the directory entry whose name, ignoring case, is
// it in the host's spelling (pickEntry). An empty last component stands for a
// trailing separator: the path then names a directory.
Resolution PosixFileSystem::resolve(const std::vector<std::string>& components) {
    std::string path;  // empty stands for the root
    for (std::size_t i = 0; i < components.size(); ++i) {
        const bool last = i + 1 == components.size();
        const std::string& component = components[i];
        if (component.empty()) {
            if (last) return {path + "/", true};
            continue;
        }
        std::string exact = path + "/" + hostSpelling(component);
        struct stat st {};
        const auto exists = [&st](const std::string& name) {
            return retryInterrupted([&] { return ::lstat(name.c_str(), &st); }) == 0;
        };
        if (exists(exact)) {
            path = std::move(exact);
            continue;
        }
        if (errno != ENOENT) raiseDirectoryErrno(errno);
        // The working directory's own components come as the host spells them.
        if (std::string asIs = path + "/" + component; asIs != exact && exists(asIs)) {
            path = std::move(asIs);
            continue;
        }
        std::optional<std::string> entry = pickEntry(component, listDirectory(path.empty() ? "/" : path));
        if (!entry) {
            if (last) return {exact, false};
            throw FileError(FileFault::pathNotFound);
        }
        path += "/" + *entry;
    }
    return {path.empty() ? "/" : path, true};
}

OpenedFile PosixFileSystem::openRead(const std::string& hostPath) {
    return remember(hostPath, O_RDONLY);
}

OpenedFile PosixFileSystem::openWrite(const std::string& hostPath) {
    return remember(hostPath, O_WRONLY);
}

OpenedFile PosixFileSystem::remember(const std::string& hostPath, int accessMode) {
    bool waits = false;
    const OpenedFile file = openWith(hostPath, accessMode, waits);
    useOf(file.handle) = Use{};
    useOf(file.handle).waits = waits;
    return file;
}

PosixFileSystem::Use& PosixFileSystem::useOf(FileHandle handle) {
    const auto index = static_cast<std::size_t>(descriptorOf(handle));
    if (uses_.size() <= index) uses_.resize(index + 1);
    return uses_[index];
}

OpenedFile PosixFileSystem::openSerialPort(int number) {
    if (number < 1 || number > static_cast<int>(serialPorts_.paths.size())) throw FileError(FileFault::noSuchUnit);
    OpenedFile file;
    try {
        file = remember(serialPorts_.paths[static_cast<std::size_t>(number - 1)], O_RDONLY);
    } catch (const FileError& error) {
        if (error.fault() == FileFault::notFound || error.fault() == FileFault::pathNotFound)
            throw FileError(FileFault::noSuchUnit);
        throw;
    }
    const int fd = descriptorOf(file.handle);
    Use& use = useOf(file.handle);
    if (retryInterrupted([&] { return ::tcgetattr(fd, &use.settings); }) != 0) {
        const int error = errno;
        ::close(fd);
        // Something at that place that is no serial port.
        throw FileError(error == ENOTTY ? FileFault::noSuchUnit : faultFromErrno(error));
    }
    // Raw bytes at 9600 baud, 8N1, no flow control; the modem lines are not
    // waited for, so that a port with nothing attached opens and then times out.
    termios port = use.settings;
    ::cfmakeraw(&port);
    port.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    port.c_cflag |= CS8 | CREAD | CLOCAL;
    port.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    port.c_cc[VMIN] = 1;
    port.c_cc[VTIME] = 0;
    ::cfsetispeed(&port, B9600);
    ::cfsetospeed(&port, B9600);
    if (retryInterrupted([&] { return ::tcsetattr(fd, TCSANOW, &port); }) != 0) {
        const int error = errno;
        ::close(fd);
        raiseErrno(error);
    }
    use.restoreSettings = true;
    use.timeoutMs = serialPorts_.timeoutMs;
    return file;
}

// O_EXCL: a name taken meanwhile, a link to nothing included, fails
// rather than being followed.
std::optional<OpenedFile> PosixFileSystem::create(const std::string& hostPath) {
    const int fd = retryInterrupted(
        [&] { return ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666); });
    if (fd < 0) {
        if (errno == EEXIST) return std::nullopt;
        raiseDirectoryErrno(errno);
    }
    const OpenedFile file = describe(fd);
    useOf(file.handle) = Use{};
    return file;
}

std::size_t PosixFileSystem::read(FileHandle handle, std::uint8_t* buffer, std::size_t size) {
    // A file that does not wait: one read, nearly always; after an
    // interruption the loop below reads again.
    if (!useFor(handle).waits) {
        const ssize_t got = ::read(descriptorOf(handle), buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) raiseErrno(errno);
        checkTermination();
    }
    return readWaiting(handle, buffer, size);
}

std::size_t PosixFileSystem::readWaiting(FileHandle handle, std::uint8_t* buffer, std::size_t size) {
    const int fd = descriptorOf(handle);
    const Use& use = useFor(handle);
    const bool polled = use.waits;
    for (;;) {
        // A port that sends nothing does not answer.
        if (polled && !waitUntilReady(fd, POLLIN, use.timeoutMs)) throw FileError(FileFault::timedOut);
        ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EINTR || (polled && errno == EAGAIN)) {
            checkTermination();
            continue;
        }
        raiseErrno(errno);
    }
}

std::size_t PosixFileSystem::write(FileHandle handle, const std::uint8_t* data, std::size_t size) {
    // A file that does not wait takes the whole block in one write, nearly
    // always; what is left after a short or interrupted write, the loop
    // below writes as it would have.
    if (size != 0 && !useFor(handle).waits) {
        const ssize_t put = ::write(descriptorOf(handle), data, size);
        if (put == static_cast<ssize_t>(size)) return size;
        if (put == 0) return 0;
        if (put > 0) return writeFrom(handle, data, size, static_cast<std::size_t>(put));
        if (errno != EINTR) raiseErrno(errno);
        checkTermination();
    }
    return writeFrom(handle, data, size, 0);
}

std::size_t PosixFileSystem::writeFrom(FileHandle handle, const std::uint8_t* data, std::size_t size, std::size_t done) {
    const int fd = descriptorOf(handle);
    const bool polled = useFor(handle).waits;
    while (done < size) {
        if (polled) waitUntilReady(fd, POLLOUT, -1);
        ssize_t put = ::write(fd, data + done, size - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
        } else if (put == 0) {
            break;
        } else if (errno == EINTR || (polled && errno == EAGAIN)) {
            checkTermination();
        } else {
            int error = errno;
            // A medium that fills up after part of the block took it is a short write.
            if (done > 0 && faultFromErrno(error) == FileFault::fullMedium) break;
            raiseErrno(error);
        }
    }
    return done;
}

void PosixFileSystem::truncate(FileHandle handle) {
    const int descriptor = descriptorOf(handle);
    struct stat status {};
    if (retryInterrupted([&] { return ::fstat(descriptor, &status); }) != 0) raiseErrno(errno);
    // Only a file has a length and a start; a pipe has neither.
    if (!S_ISREG(status.st_mode)) return;
    // A file that is empty already (the output just created) has nothing to
    // cut. ext4 takes a cut to length 0 as a file being replaced and starts
    // writing all of it back when it is closed, which the run would wait for.
    if (status.st_size != 0 && retryInterrupted([&] { return ::ftruncate(descriptor, 0); }) != 0) raiseErrno(errno);
    if (retryInterrupted([&] { return ::lseek(descriptor, 0, SEEK_SET); }) < 0) raiseErrno(errno);
}

OpenedFile PosixFileSystem::openStandardStream(StandardStream stream) {
    const int fd = stream == StandardStream::input ? STDIN_FILENO : STDOUT_FILENO;
    struct stat status {};
    if (retryInterrupted([&] { return ::fstat(fd, &status); }) != 0) raiseErrno(errno);
    const OpenedFile file = describe(fd);
    useOf(file.handle) = Use{};
    // A pipe or a terminal can keep the program waiting.
    useOf(file.handle).waits = !S_ISREG(status.st_mode);
    return file;
}

std::string PosixFileSystem::pathBeside(const std::string& hostPath, std::string_view name) {
    const std::string folder(folderOf(hostPath));
    std::vector<std::string> entries;
    try {
        entries = listDirectory(folder.empty() ? "." : folder);
    } catch (const FileError&) {
        // A folder that cannot be read: the name as given, which the open then refuses.
    }
    const std::optional<std::string> found = pickEntry(upperCaseAscii(name), entries);
    return folder + (found ? *found : std::string(name));
}

HostEntry PosixFileSystem::inspect(const std::string& hostPath) {
    struct stat status {};
    if (retryInterrupted([&] { return ::stat(hostPath.c_str(), &status); }) != 0) {
        if (errno == ENOENT) {
            // The file is missing, or a folder on the way: that one is a failure.
            const std::string folder(folderOf(hostPath));
            struct stat folderStatus {};
            if (folder.empty() || (retryInterrupted([&] { return ::stat(folder.c_str(), &folderStatus); }) == 0 &&
                                   S_ISDIR(folderStatus.st_mode)))
                return {};
        }
        raiseDirectoryErrno(errno);
    }
    HostEntry entry;
    entry.kind = S_ISREG(status.st_mode)   ? HostEntry::Kind::file
                 : S_ISDIR(status.st_mode) ? HostEntry::Kind::directory
                                           : HostEntry::Kind::other;
    entry.identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), true};
    return entry;
}

OpenedFile PosixFileSystem::createBeside(const std::string& hostPath, std::string& createdPath) {
    // Built by appending: g++ 12 warns wrongly of overlapping copies where
    // these strings are joined with +.
    const std::size_t folder = folderOf(hostPath).size();
    std::string stem = hostPath.substr(0, folder);
    stem.append(".").append(hostPath, folder).append(".").append(std::to_string(::getpid())).append(".");
    for (int attempt = 0;; ++attempt) {
        createdPath = stem;
        createdPath.append(std::to_string(attempt)).append(".tmp");
        const int fd = retryInterrupted([&] {
            return ::open(createdPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        });
        if (fd >= 0) {
            const OpenedFile file = describe(fd);
            useOf(file.handle) = Use{};
            return file;
        }
        // Left by an earlier run of the same number that was killed: the next name.
        if (errno != EEXIST || attempt == 99) raiseDirectoryErrno(errno);
    }
}

void PosixFileSystem::replace(const std::string& fromPath, const std::string& toPath) {
    if (retryInterrupted([&] { return ::rename(fromPath.c_str(), toPath.c_str()); }) != 0) raiseErrno(errno);
}

void PosixFileSystem::remove(const std::string& hostPath) {
    if (retryInterrupted([&] { return ::unlink(hostPath.c_str()); }) != 0) raiseErrno(errno);
}

void PosixFileSystem::lockForWriting(FileHandle handle) {
    if (retryInterrupted([&] { return ::flock(descriptorOf(handle), LOCK_EX | LOCK_NB); }) == 0) return;
    if (errno == EWOULDBLOCK || errno == EAGAIN) throw FileError(FileFault::sharingConflict);
    // A file system that keeps no locks (ENOLCK, EOPNOTSUPP, EINVAL...): the
    // run goes on without one.
}

void PosixFileSystem::close(FileHandle handle) {
    const int fd = descriptorOf(handle);
    Use& use = useOf(handle);
    if (use.restoreSettings) ::tcsetattr(fd, TCSANOW, &use.settings);
    use = Use{};
    // Standard input and output are the caller's.
    if (fd <= STDERR_FILENO) return;
    // On Linux the descriptor is gone even when close reports EINTR.
    if (::close(fd) != 0 && errno != EINTR) raiseErrno(errno);
}

}  // namespace tolmar::host
