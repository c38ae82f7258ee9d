#include "host/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/posix/posix_file_errors.h"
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
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) raiseDirectoryErrno(errno);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

OpenedFile openWith(const std::string& hostPath, int accessMode) {
    struct stat before {};
    if (::stat(hostPath.c_str(), &before) != 0) raiseErrno(errno);
    if (S_ISDIR(before.st_mode)) throw FileError(FileFault::accessDenied);
    // A serial line without carrier would block the open; ask for no wait
    // and give blocking reads back once it is open.
    const bool device = S_ISCHR(before.st_mode);
    int flags = accessMode | O_NOCTTY | O_CLOEXEC | (device ? O_NONBLOCK : 0);
    int fd;
    do {
        fd = ::open(hostPath.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) raiseErrno(errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        int error = errno;
        ::close(fd);
        raiseErrno(error);
    }
    if (device) {
        int current = ::fcntl(fd, F_GETFL);
        if (current >= 0) ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK);
    }
    OpenedFile file;
    file.handle = PosixFileSystem::handleOf(fd);
    file.identity = {static_cast<std::uint64_t>(opened.st_dev), static_cast<std::uint64_t>(opened.st_ino)};
    file.characterDevice = S_ISCHR(opened.st_mode);
    return file;
}

}  // namespace

std::string PosixFileSystem::workingDirectory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::strlen(buffer.c_str()));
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

// Each component names the directory entry whose name, with a-z made upper
// case, equals it (pickEntry). An empty last component stands for a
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
        std::string exact = path + "/" + component;
        struct stat st {};
        if (::lstat(exact.c_str(), &st) == 0) {
            path = std::move(exact);
            continue;
        }
        if (errno != ENOENT) raiseDirectoryErrno(errno);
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
    return openWith(hostPath, O_RDONLY);
}

OpenedFile PosixFileSystem::openWrite(const std::string& hostPath) {
    return openWith(hostPath, O_WRONLY);
}

OpenedFile PosixFileSystem::openSerialPort(int number) {
    try {
        return openWith("/dev/ttyS" + std::to_string(number - 1), O_RDONLY);
    } catch (const FileError& error) {
        if (error.fault() == FileFault::notFound || error.fault() == FileFault::pathNotFound)
            throw FileError(FileFault::noSuchUnit);
        throw;
    }
}

void PosixFileSystem::create(const std::string& hostPath) {
    int fd;
    do {
        fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) raiseDirectoryErrno(errno);
    ::close(fd);
}

std::size_t PosixFileSystem::read(FileHandle handle, std::uint8_t* buffer, std::size_t size) {
    for (;;) {
        ssize_t got = ::read(descriptorOf(handle), buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) raiseErrno(errno);
        // A source that keeps the program waiting (a pipe, a serial line)
        // must not hold off a termination signal.
        checkTermination();
    }
}

std::size_t PosixFileSystem::write(FileHandle handle, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t put = ::write(descriptorOf(handle), data + done, size - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
        } else if (put == 0) {
            break;
        } else if (errno != EINTR) {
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
    // A file that is empty already (the output just created) has nothing to
    // cut. ext4 takes a cut to length 0 as a file being replaced and starts
    // writing all of it back when it is closed, which the run would wait for.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size != 0) {
        if (::ftruncate(descriptor, 0) != 0) raiseErrno(errno);
    }
    if (::lseek(descriptor, 0, SEEK_SET) < 0) raiseErrno(errno);
}

void PosixFileSystem::close(FileHandle handle) {
    // On Linux the descriptor is gone even when close reports EINTR.
    if (::close(descriptorOf(handle)) != 0 && errno != EINTR) raiseErrno(errno);
}

}  // namespace tolmar::host
