// Files on a Windows host. Names are code page 437 bytes; they reach the
// system as the Unicode characters of those bytes, but for the folders of
// the current directory, which reach it by their own names. The host names
// handed up and back are UTF-8. A file opened for reading is shared for
// reading and writing, one opened for writing for reading only, so that
// other programs may read it meanwhile but no second run writes it; what
// they hold against us comes back as a sharing violation.

#include "host/windows/windows_file_system.h"

#include "host/termination.h"
#include "host/windows/windows_file_errors.h"
#include "host/windows/windows_paths.h"

namespace tolmar::host {
namespace {

constexpr DWORD shareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD shareWhileWriting = FILE_SHARE_READ;
// The console's own line editing and echo, for CON as a source.
constexpr DWORD consoleLineMode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

[[noreturn]] void raiseLastError() {
    throw FileError(faultFromWindowsError(::GetLastError()));
}

// The path in its short 8.3 form where the volume keeps one, as Windows
// gives paths to DOS programs, so that the 129 bytes of a DOS path hold in
// the usual deep folders.
std::wstring shortForm(const std::wstring& path) {
    std::wstring shortPath(path.size() + 1, L'\0');
    const DWORD length = ::GetShortPathNameW(path.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
    if (length == 0 || length >= shortPath.size()) return path;
    shortPath.resize(length);
    return shortPath;
}

// "X:" alone names the drive's own current directory.
std::wstring fullPathOf(const std::wstring& name) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
        if (length == 0) raiseLastError();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

char upperDrive(wchar_t letter) {
    if (letter >= L'a' && letter <= L'z') return static_cast<char>(letter - L'a' + 'A');
    return static_cast<char>(letter);
}

OpenedFile opened(HANDLE handle) {
    OpenedFile file;
    file.handle = WindowsFileSystem::handleOf(handle);
    file.characterDevice = ::GetFileType(handle) == FILE_TYPE_CHAR;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.characterDevice && ::GetFileInformationByHandle(handle, &info)) {
        file.identity = {info.dwVolumeSerialNumber,
                         (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
    }
    return file;
}

HANDLE openExisting(const std::string& hostPath, DWORD access) {
    const std::wstring path = wideFromUtf8(hostPath);
    const DWORD share = access == GENERIC_WRITE ? shareWhileWriting : shareReadWrite;
    HANDLE handle =
        ::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) raiseLastError();
    return handle;
}

// Raw bytes at 9600 baud, 8N1, no flow control, the modem lines ignored.
void setRawLine(DCB& line) {
    line.BaudRate = CBR_9600;
    line.ByteSize = 8;
    line.Parity = NOPARITY;
    line.StopBits = ONESTOPBIT;
    line.fBinary = TRUE;
    line.fParity = FALSE;
    line.fOutxCtsFlow = FALSE;
    line.fOutxDsrFlow = FALSE;
    line.fDtrControl = DTR_CONTROL_ENABLE;
    line.fDsrSensitivity = FALSE;
    line.fOutX = FALSE;
    line.fInX = FALSE;
    line.fErrorChar = FALSE;
    line.fNull = FALSE;
    line.fRtsControl = RTS_CONTROL_ENABLE;
    line.fAbortOnError = FALSE;
}

}  // namespace

bool WindowsFileSystem::takeSerialPort(HANDLE handle, FileHandle file) {
    SerialPort port;
    port.settings.DCBlength = sizeof port.settings;
    // Only a serial port has a line state (the console, NUL and printers have none).
    if (!::GetCommState(handle, &port.settings)) return false;
    ::GetCommTimeouts(handle, &port.timeouts);
    DCB line = port.settings;
    setRawLine(line);
    // A read returns what has come as soon as anything has, and nothing once
    // the timeout has passed without a byte.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = serialPortTimeoutMs;
    if (!::SetCommState(handle, &line) || !::SetCommTimeouts(handle, &timeouts)) {
        const DWORD error = ::GetLastError();
        ::SetCommState(handle, &port.settings);
        ::CloseHandle(handle);
        throw FileError(faultFromWindowsError(error));
    }
    serialPorts_[file.value] = port;
    return true;
}

char WindowsFileSystem::currentDrive() {
    const std::wstring path = fullPathOf(L".");
    if (path.size() >= 2 && path[1] == L':') return upperDrive(path[0]);
    // A current directory with no drive letter (a network share as
    // \\server\share) has no DOS path: a name relative to it fails rather
    // than being looked for in another folder.
    throw FileError(FileFault::pathNotFound);
}

bool WindowsFileSystem::hasDrive(char drive) {
    return drive >= 'A' && drive <= 'Z' && (::GetLogicalDrives() & (1u << (drive - 'A'))) != 0;
}

std::vector<std::string> WindowsFileSystem::currentDirectory(char drive) {
    // A folder without an 8.3 alias keeps its long name here, whatever
    // characters it holds: the DOS path gets its code page 437 form, and
    // find() gives the name back for opening.
    CurrentFolder& folder = currentFolders_[drive];
    folder = currentFolderOf(shortForm(fullPathOf(std::wstring{static_cast<wchar_t>(drive), L':'})));
    return folder.dosComponents;
}

Resolution WindowsFileSystem::find(std::string_view fullPath) {
    const char drive = fullPath.empty() ? '\0' : upperDrive(static_cast<unsigned char>(fullPath[0]));
    const auto folder = currentFolders_.find(drive);
    const std::wstring wide = hostPathOf(fullPath, folder != currentFolders_.end() ? folder->second : CurrentFolder{});
    const std::string path = utf8FromWide(wide);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return {path, true};
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return {path, false};
    throw FileError(faultFromWindowsError(error));
}

// Every name the system resolves to a serial port (AUX, COM3, ...) is read
// as COM1: and COM2: are: it would otherwise wait for ever for a byte.
OpenedFile WindowsFileSystem::openRead(const std::string& hostPath) {
    return readable(openExisting(hostPath, GENERIC_READ));
}

OpenedFile WindowsFileSystem::readable(HANDLE handle) {
    OpenedFile file = opened(handle);
    DWORD mode = 0;
    if (file.characterDevice && ::GetConsoleMode(handle, &mode)) {
        consoleSources_[file.handle.value] = ConsoleSource{};
    } else if (file.characterDevice) {
        takeSerialPort(handle, file.handle);
    }
    return file;
}

// The console (CON) is read a line at a time, with the console's own line
// editing and echo; Ctrl-Z at the start of a line, then Enter, ends its data. The LF
// behind the console's CR is left out, since for a device a CR alone ends
// the line.
std::size_t WindowsFileSystem::readConsole(HANDLE handle, ConsoleSource& source, std::uint8_t* buffer,
                                           std::size_t size) {
    if (source.ended) return 0;
    DWORD mode = 0;
    ::GetConsoleMode(handle, &mode);
    ::SetConsoleMode(handle, consoleLineMode);
    std::size_t taken = 0;
    DWORD error = ERROR_SUCCESS;
    while (taken < size) {
        char byte = 0;
        DWORD got = 0;
        if (!::ReadFile(handle, &byte, 1, &got, nullptr)) {
            error = ::GetLastError();
            break;
        }
        if (got == 0 || (source.lineStart && byte == '\x1a')) {
            source.ended = true;
            break;
        }
        const bool lfAfterCr = source.afterCr && byte == '\n';
        source.afterCr = byte == '\r';
        source.lineStart = source.afterCr || lfAfterCr;
        if (lfAfterCr) continue;
        buffer[taken++] = static_cast<std::uint8_t>(byte);
        // What the line holds so far is given at once.
        if (source.afterCr) break;
    }
    ::SetConsoleMode(handle, mode);
    if (error != ERROR_SUCCESS) {
        if (error == ERROR_OPERATION_ABORTED) checkTermination();
        throw FileError(faultFromWindowsError(error));
    }
    return taken;
}

OpenedFile WindowsFileSystem::openWrite(const std::string& hostPath) {
    return opened(openExisting(hostPath, GENERIC_WRITE));
}

std::optional<OpenedFile> WindowsFileSystem::create(const std::string& hostPath) {
    const std::wstring path = wideFromUtf8(hostPath);
    HANDLE handle =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, shareWhileWriting, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return std::nullopt;
        throw FileError(faultFromWindowsError(error));
    }
    return opened(handle);
}

OpenedFile WindowsFileSystem::openSerialPort(int number) {
    const std::wstring name = L"\\\\.\\COM" + std::to_wstring(number);
    // A serial port is never shared.
    HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) throw FileError(FileFault::noSuchUnit);
        // Another program has the port open.
        if (error == ERROR_ACCESS_DENIED) throw FileError(FileFault::sharingConflict);
        throw FileError(faultFromWindowsError(error));
    }
    OpenedFile file = opened(handle);
    file.characterDevice = true;
    // Something of that name that is no serial port.
    if (!takeSerialPort(handle, file.handle)) {
        ::CloseHandle(handle);
        throw FileError(FileFault::noSuchUnit);
    }
    return file;
}

std::size_t WindowsFileSystem::read(FileHandle handle, std::uint8_t* buffer, std::size_t size) {
    if (const auto console = consoleSources_.find(handle.value); console != consoleSources_.end()) {
        return readConsole(systemHandleOf(handle), console->second, buffer, size);
    }
    DWORD got = 0;
    if (!::ReadFile(systemHandleOf(handle), buffer, static_cast<DWORD>(size), &got, nullptr)) {
        const DWORD error = ::GetLastError();
        // The writer of a pipe has gone: that is its end.
        if (error == ERROR_BROKEN_PIPE) return 0;
        // Cut short for a request to end the run.
        if (error == ERROR_OPERATION_ABORTED) checkTermination();
        throw FileError(faultFromWindowsError(error));
    }
    if (got == 0 && size > 0 && serialPorts_.count(handle.value) != 0) throw FileError(FileFault::timedOut);
    return got;
}

std::size_t WindowsFileSystem::write(FileHandle handle, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        DWORD put = 0;
        if (!::WriteFile(systemHandleOf(handle), data + done, static_cast<DWORD>(size - done), &put, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_OPERATION_ABORTED) checkTermination();
            const FileFault fault = faultFromWindowsError(error);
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
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(systemHandleOf(handle), start, nullptr, FILE_BEGIN)) raiseLastError();
    if (!::SetEndOfFile(systemHandleOf(handle))) raiseLastError();
}

OpenedFile WindowsFileSystem::openStandardStream(StandardStream stream) {
    const bool input = stream == StandardStream::input;
    HANDLE handle = ::GetStdHandle(input ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
    if (handle == INVALID_HANDLE_VALUE) raiseLastError();
    // A process started without the stream: there is nothing to read or write.
    if (handle == nullptr) throw FileError(FileFault::notFound);
    OpenedFile file = input ? readable(handle) : opened(handle);
    borrowed_[file.handle.value] = true;
    return file;
}

namespace {

// The folder part of a host path with its separator (or the drive of
// "X:NAME"); empty for a name alone.
std::size_t folderLength(std::string_view hostPath) {
    const std::size_t separator = hostPath.find_last_of("\\/");
    if (separator != std::string_view::npos) return separator + 1;
    return hostPath.size() >= 2 && hostPath[1] == ':' ? 2 : 0;
}

}  // namespace

// The system ignores case itself: an existing output.sca is found as OUTPUT.SCA.
std::string WindowsFileSystem::pathBeside(const std::string& hostPath, std::string_view name) {
    return hostPath.substr(0, folderLength(hostPath)) + std::string(name);
}

HostEntry WindowsFileSystem::inspect(const std::string& hostPath) {
    const std::wstring path = wideFromUtf8(hostPath);
    // No access asked for: only what the file is. Folders open so too.
    HANDLE handle = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return {};
        throw FileError(faultFromWindowsError(error));
    }
    HostEntry entry;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        entry.kind = HostEntry::Kind::other;
    } else if (::GetFileInformationByHandle(handle, &info)) {
        entry.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? HostEntry::Kind::directory
                                                                            : HostEntry::Kind::file;
        entry.identity = {info.dwVolumeSerialNumber,
                          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
    } else {
        entry.kind = HostEntry::Kind::file;
    }
    ::CloseHandle(handle);
    return entry;
}

OpenedFile WindowsFileSystem::createBeside(const std::string& hostPath, std::string& createdPath) {
    const std::size_t folder = folderLength(hostPath);
    const std::string name =
        hostPath.substr(0, folder) + "." + hostPath.substr(folder) + "." + std::to_string(::GetCurrentProcessId()) + ".";
    for (int attempt = 0;; ++attempt) {
        createdPath = name + std::to_string(attempt) + ".tmp";
        const std::wstring path = wideFromUtf8(createdPath);
        HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, shareWhileWriting, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return opened(handle);
        const DWORD error = ::GetLastError();
        // Left by an earlier run of the same number that was ended: the next name.
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 99)
            throw FileError(faultFromWindowsError(error));
    }
}

void WindowsFileSystem::replace(const std::string& fromPath, const std::string& toPath) {
    if (!::MoveFileExW(wideFromUtf8(fromPath).c_str(), wideFromUtf8(toPath).c_str(), MOVEFILE_REPLACE_EXISTING))
        raiseLastError();
}

void WindowsFileSystem::remove(const std::string& hostPath) {
    if (!::DeleteFileW(wideFromUtf8(hostPath).c_str())) raiseLastError();
}

// The open for writing holds the file already: no other writer shares it.
void WindowsFileSystem::lockForWriting(FileHandle) {}

void WindowsFileSystem::close(FileHandle handle) {
    consoleSources_.erase(handle.value);
    // The process's own standard handle stays open.
    if (borrowed_.erase(handle.value) != 0) return;
    if (const auto port = serialPorts_.find(handle.value); port != serialPorts_.end()) {
        ::SetCommState(systemHandleOf(handle), &port->second.settings);
        ::SetCommTimeouts(systemHandleOf(handle), &port->second.timeouts);
        serialPorts_.erase(port);
    }
    if (!::CloseHandle(systemHandleOf(handle))) raiseLastError();
}

}  // namespace tolmar::host
