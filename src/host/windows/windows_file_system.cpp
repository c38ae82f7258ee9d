// Files on a Windows host. Names are code page 437 bytes; they reach the
// system as the Unicode characters of those bytes. Every file is opened
// with reading and writing shared, so that other programs may use it
// meanwhile; what they hold against us comes back as a sharing violation.

#include "host/windows/windows_file_system.h"

#include "host/terminal_cp437.h"
#include "host/termination.h"
#include "host/windows/windows_file_errors.h"

namespace tolmar::host {
namespace {

constexpr DWORD shareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

[[noreturn]] void raiseLastError() {
    throw FileError(faultFromWindowsError(::GetLastError()));
}

std::wstring wideFromCp437(std::string_view bytes) {
    std::wstring wide;
    wide.reserve(bytes.size());
    for (char c : bytes) wide += static_cast<wchar_t>(cp437Glyph(static_cast<std::uint8_t>(c)));
    return wide;
}

std::string cp437FromWide(std::wstring_view wide) {
    std::string bytes;
    bytes.reserve(wide.size());
    for (wchar_t c : wide) bytes += static_cast<char>(cp437FromUnicode(static_cast<char32_t>(c)).value_or('?'));
    return bytes;
}

// The current directory in its short 8.3 form where the volume keeps one, as
// Windows gives it to DOS programs.
std::wstring currentDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data());
        if (length == 0) raiseLastError();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length);
    }
    std::wstring shortPath(path.size() + 1, L'\0');
    const DWORD shortLength = ::GetShortPathNameW(path.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
    if (shortLength > 0 && shortLength < shortPath.size()) {
        shortPath.resize(shortLength);
        return shortPath;
    }
    return path;
}

HANDLE openExisting(const std::string& hostPath, DWORD access) {
    const std::wstring path = wideFromCp437(hostPath);
    HANDLE handle = ::CreateFileW(path.c_str(), access, shareReadWrite, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) raiseLastError();
    return handle;
}

}  // namespace

WindowsFileSystem::~WindowsFileSystem() {
    for (auto& [number, open] : open_) ::CloseHandle(open.handle);
}

std::string WindowsFileSystem::workingDirectory() {
    std::string path = cp437FromWide(currentDirectory());
    path.erase(0, 2);  // the drive
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path.empty() ? "/" : path;
}

Resolution WindowsFileSystem::resolve(const std::vector<std::string>& components) {
    std::string path = cp437FromWide(currentDirectory().substr(0, 2));
    for (std::size_t i = 0; i < components.size(); ++i) {
        path += '\\';
        path += components[i];
    }
    if (components.empty()) path += '\\';
    if (!components.empty() && components.back().empty()) return {path, true};
    const DWORD attributes = ::GetFileAttributesW(wideFromCp437(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return {path, true};
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return {path, false};
    throw FileError(faultFromWindowsError(error));
}

OpenedFile WindowsFileSystem::adopt(HANDLE handle, bool serialPort) {
    OpenedFile file;
    file.characterDevice = ::GetFileType(handle) == FILE_TYPE_CHAR;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.characterDevice && ::GetFileInformationByHandle(handle, &info)) {
        file.identity = {info.dwVolumeSerialNumber,
                         (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    }
    file.handle = next_++;
    open_[file.handle] = {handle, serialPort};
    return file;
}

WindowsFileSystem::Open& WindowsFileSystem::find(FileHandle handle) {
    const auto it = open_.find(handle);
    if (it == open_.end()) throw FileError(FileFault::other);
    return it->second;
}

OpenedFile WindowsFileSystem::openRead(const std::string& hostPath) {
    return adopt(openExisting(hostPath, GENERIC_READ), false);
}

OpenedFile WindowsFileSystem::openWrite(const std::string& hostPath) {
    return adopt(openExisting(hostPath, GENERIC_WRITE), false);
}

void WindowsFileSystem::create(const std::string& hostPath) {
    const std::wstring path = wideFromCp437(hostPath);
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, shareReadWrite, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Made meanwhile by someone else: it exists, which is all we asked.
        if (::GetLastError() == ERROR_FILE_EXISTS) return;
        raiseLastError();
    }
    ::CloseHandle(handle);
}

std::size_t WindowsFileSystem::read(FileHandle handle, std::uint8_t* buffer, std::size_t size) {
    const Open& open = find(handle);
    checkTermination();
    DWORD got = 0;
    if (!::ReadFile(open.handle, buffer, static_cast<DWORD>(size), &got, nullptr)) {
        // The writer of a pipe has gone: that is its end.
        if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
        raiseLastError();
    }
    return got;
}

std::size_t WindowsFileSystem::write(FileHandle handle, const std::uint8_t* data, std::size_t size) {
    const Open& open = find(handle);
    std::size_t done = 0;
    while (done < size) {
        DWORD put = 0;
        if (!::WriteFile(open.handle, data + done, static_cast<DWORD>(size - done), &put, nullptr)) {
            const FileFault fault = faultFromWindowsError(::GetLastError());
            // A medium that fills up after part of the block took it is a short write.
            if (done > 0 && fault == FileFault::fullMedium) break;
            throw FileError(fault);
        }
        if (put == 0) break;
        done += put;
    }
    return done;
}

void WindowsFileSystem::truncate(FileHandle handle) {
    const Open& open = find(handle);
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(open.handle, start, nullptr, FILE_BEGIN)) raiseLastError();
    if (!::SetEndOfFile(open.handle)) raiseLastError();
}

void WindowsFileSystem::close(FileHandle handle) {
    const auto it = open_.find(handle);
    if (it == open_.end()) return;
    const HANDLE h = it->second.handle;
    open_.erase(it);
    if (!::CloseHandle(h)) raiseLastError();
}

}  // namespace tolmar::host
