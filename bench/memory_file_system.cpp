/*
 * Serves file contents from a map keyed by host path, through numbered handles that each keep
 * their own read position. A path from find goes to an opening call, and the handle it returns
 * works until close drops it. Writes leave the contents as they are, so a file made by create
 * reads as empty.
 */
#include "memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "host/posix/dos_path_posix.h"

namespace tolmar::bench {

void MemoryFileSystem::addFile(const std::string& name, std::string content) {
    File& file = files_["/BENCH/" + name];
    file.content = std::move(content);
    file.inode = nextInode_++;
}

host::Resolution MemoryFileSystem::find(std::string_view fullPath) {
    host::Resolution result;
    // Components BENCH and SOURCE.SCM join to /BENCH/SOURCE.SCM, the form of key addFile stores
    // under.
    for (const std::string& component : host::componentsBelowRoot(fullPath, "/BENCH")) result.hostPath += "/" + component;
    result.exists = files_.count(result.hostPath) != 0;
    return result;
}

host::OpenedFile MemoryFileSystem::open(const std::string& hostPath) {
    auto found = files_.find(hostPath);
    if (found == files_.end()) throw host::FileError(host::FileFault::notFound);
    host::OpenedFile opened;
    opened.handle = host::FileHandle{nextHandle_++};
    opened.identity = {1, found->second.inode, true};
    // The pointer stays valid as files are added: map nodes don't move, and no entry of files_ is
    // erased.
    open_[opened.handle] = Open{&found->second, 0};
    return opened;
}

host::OpenedFile MemoryFileSystem::openRead(const std::string& hostPath) { return open(hostPath); }

host::OpenedFile MemoryFileSystem::openWrite(const std::string& hostPath) { return open(hostPath); }

std::optional<host::OpenedFile> MemoryFileSystem::create(const std::string& hostPath) {
    if (files_.count(hostPath) != 0) return std::nullopt;
    // The entry must exist before open looks it up, or open would throw notFound.
    files_[hostPath].inode = nextInode_++;
    return open(hostPath);
}

std::size_t MemoryFileSystem::read(host::FileHandle handle, std::uint8_t* buffer, std::size_t size) {
    Open& file = open_.at(handle);
    const std::string& content = file.file->content;
    // Blocks of 512 from 1000 bytes give 512, 488, then 0 at the end.
    const std::size_t got = std::min(size, content.size() - file.position);
    std::memcpy(buffer, content.data() + file.position, got);
    file.position += got;
    return got;
}

std::size_t MemoryFileSystem::write(host::FileHandle, const std::uint8_t*, std::size_t size) {
    bytesWritten_ += size;
    return size;
}

void MemoryFileSystem::truncate(host::FileHandle) {}

host::OpenedFile MemoryFileSystem::openSerialPort(int) { throw host::FileError(host::FileFault::noSuchUnit); }

void MemoryFileSystem::close(host::FileHandle handle) { open_.erase(handle); }

}  // namespace tolmar::bench
